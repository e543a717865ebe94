// The analogue decoder's input and video standard: connector selection and
// read-back, standards (with the legacy, user-defined and H-total forms),
// the comb filter that follows the standard, the tuner's IF input and the
// tuning pass-through to the engine modules.
#include <initializer_list>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vdec::HfwVdecHostCmd;

// HwlAvdc_SetConnector returns this when a SCART row still has an unset pin or an unset blanking
// or auxiliary input. It is a plain number outside the HWL_ERROR names, and callers see it
// unchanged.
constexpr int kScartIncomplete = 30;
constexpr uint32_t kEngineRunning = 2;  // word 2 of the signal status
// Sent as word 1 of the set-connector command, in the place where HwlAvdc_SetConnector puts the
// input kind. No pins go with it.
constexpr uint32_t kIfDemodInput = 7;

// ---- Standards ----

struct StandardEntry {
  // The number callers pass in and the one kept in inputSource.videoStandard. Several numbers may
  // share one engine value, so the engine alone cannot give it back: 775, 776 and 780 all program
  // 10.
  uint32_t standard;
  uint32_t klass;   // 1 composite, 2 component, 3 graphics (also the decoder mode)
  uint32_t engine;  // host command 4's word 1
  uint32_t format;  // the kernel's input format (classes 2 and 3)
};

// clang-format off
constexpr StandardEntry kStandards[] = {
    {768, 1, 2, 0},   {769, 1, 3, 0},   {770, 1, 5, 0},   {771, 1, 4, 0},   {772, 1, 6, 0},
    {773, 1, 8, 0},   {774, 1, 9, 0},   {775, 1, 10, 0},  {776, 1, 10, 0},  {777, 1, 11, 0},
    {778, 1, 12, 0},  {779, 1, 13, 0},  {780, 1, 10, 0},  {781, 1, 16, 0},  {782, 1, 14, 0},
    {783, 1, 15, 0},  {784, 1, 17, 0},  {785, 1, 19, 0},  {786, 1, 20, 0},  {787, 1, 21, 0},
    {788, 1, 22, 0},  {789, 1, 23, 0},  {790, 1, 24, 0},  {791, 1, 25, 0},  {792, 1, 26, 0},
    {793, 1, 1, 0},   {794, 1, 7, 0},   {795, 1, 18, 0},
    // 512 is what the read-back reports for engine standard 34, so that a
    // detected standard can be applied again.
    {512, 2, 34, 512},
    {513, 2, 28, 513}, {514, 2, 35, 514}, {515, 2, 27, 515}, {516, 2, 36, 516}, {517, 2, 28, 517},
    {518, 2, 29, 518}, {519, 2, 30, 519}, {520, 2, 38, 520}, {521, 2, 37, 521}, {522, 2, 31, 522},
    {523, 2, 40, 523}, {524, 2, 39, 524}, {525, 2, 32, 525}, {526, 2, 33, 526}, {527, 2, 33, 527},
    {528, 2, 33, 528}, {529, 2, 41, 529}, {530, 2, 33, 530}, {531, 2, 44, 531}, {532, 2, 43, 532},
    {533, 2, 42, 533}, {535, 2, 27, 535}, {536, 2, 27, 536}, {537, 2, 29, 537},
    {36, 3, 100, 576}, {37, 3, 100, 578}, {38, 3, 100, 579}, {39, 3, 100, 258}, {40, 3, 100, 582},
    {41, 3, 100, 583}, {43, 3, 100, 584}, {58, 3, 100, 581},
    {257, 3, 100, 257}, {258, 3, 100, 258}, {259, 3, 100, 259}, {260, 3, 100, 260},
};
// clang-format on

bool find_standard(uint32_t standard, StandardEntry* out) {
  // Numbers 1 to 35 need no table row, because they are graphics formats whose kernel format
  // equals the number. Standard 20, for example, becomes {20, 3, 100, 20}.
  if (standard >= 1 && standard <= 35) {
    *out = {standard, 3, 100, standard};
    return true;
  }
  // Numbers with gaps or special formats come from the table: 40 gives class 3, engine 100 and
  // format 582, while 534 has no row and is refused. On false, *out is left as the caller set it.
  for (const StandardEntry& e : kStandards) {
    if (e.standard == standard) {
      *out = e;
      return true;
    }
  }
  return false;
}

// Engine standard to standard number (0 and 100 give 0); false for others.
bool standard_of_engine(uint32_t engine, uint32_t* out) {
  // clang-format off
  static constexpr uint32_t kMap[42] = {
      0,   793, 768, 769, 771, 770, 772, 794, 773, 774, 775, 777, 778, 779, 782, 783, 781, 784, 795, 785, 786,
      787, 788, 789, 790, 791, 792, 515, 517, 518, 519, 522, 525, 530, 512, 514, 516, 521, 520, 524, 523, 529};
  // clang-format on
  if (engine == 100) {
    *out = 0;
    // All graphics rows program engine value 100, so the engine cannot tell them apart and the
    // read-back is 0.
    return true;
  }
  // This test keeps the index inside the 42 entries of kMap and must follow the one for 100. Where
  // rows share an engine value the map names just one: engine 10 reads back as 775 and engine 28
  // as 517.
  if (engine >= 42) return false;
  *out = kMap[engine];
  return true;
}

// Expects the reply to the signal status command. Callers use the answer to stop the engine before
// a change and to start it again afterwards.
bool engine_runs(const HfwVdecHostCmd& status) { return status.param2 == kEngineRunning; }

// ---- Connector groups ----

struct ConnectorGroup {
  // Written to register 0x8B40 for the groups that are not SCART. The SCART path never writes it,
  // so the 0 in that group has no effect.
  uint32_t register_8b40;
  // Handed to Avdc_SetMode, with the same numbering as StandardEntry::klass: 1 composite, 2
  // component, 3 graphics. The SCART path passes a literal 1 instead.
  uint32_t mode;
  bool scart;
};

// The default branch takes every number not listed as SCART, so the connector must have been
// checked first. HwlAvdc_SetConnector does that through the type test,
// Avdc_HwlConnectorToVdecConnector and the row lookup. A new connector that is not SCART needs its
// own case here.
ConnectorGroup group_of(uint32_t connector) {
  switch (connector) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 16:
    case 17:
    case 18:
    case 19: return {0x19, 1, false};
    case 6:
    case 14:
    case 28: return {0, 1, false};
    case 9:
    case 10:
    case 20:
    case 21:
    case 22: return {0x1900, 1, false};
    case 11:
    case 23:
    case 24: return {0x1900, 2, false};
    case 12:
    case 25:
    case 26: return {0, 3, false};
    default: return {0, 1, true};  // 13, 27
  }
}

// Splits the connectors between the two instance types: the YPrPb instance accepts just these and
// the VDEC instance refuses them. It has to agree with group_of, which gives 11, 23 and 24 mode 2,
// and 12, 25 and 26 mode 3.
bool yprpb_connector(uint32_t c) { return c == 8 || c == 11 || c == 12 || (c >= 23 && c <= 26); }

bool is_type(const AvdcProcessInstance* pi, uint32_t type) { return Avdc_Shared(pi)->Type == type; }

}  // namespace

// ---- Connectors ------------------------------------------------------------------------------

int HwlAvdc_SetConnector(HWL_HANDLE handle, uint32_t connector) {
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector()\n");
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector AvdcHandle %d, connector %d\n", Avdc_HandleNumber(handle),
                 static_cast<int>(connector));
  // The range is tested before the handle, so a number above 28 gives HWL_ERROR_BAD_PARAMETER even
  // with a bad handle.
  if (connector > 28) return HWL_ERROR_BAD_PARAMETER;
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetConnector");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcInstance* in = Avdc_Shared(pi);
  if (in->Type == kAvdcTypeVdec) {
    if (yprpb_connector(connector)) return HWL_ERROR_NOT_SUPPORTED;
  } else if (in->Type == kAvdcTypeYprpb) {
    if (!yprpb_connector(connector)) return HWL_ERROR_NOT_SUPPORTED;
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  uint32_t kind = 0;
  int rc = Avdc_HwlConnectorToVdecConnector(connector, &kind, handle);
  if (rc != HWL_OK) return rc;
  const HwlAvdcConnectorSetup* row = Avdc_ConnectorRow(connector);
  if (!row) return HWL_ERROR_BAD_PARAMETER;
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector Found connector %d Idx=%d\n", static_cast<int>(connector),
                 static_cast<int>(connector - 1));
  const ConnectorGroup group = group_of(connector);
  HfwVdecHostCmd input{};
  if (group.scart) {
    // SCART needs all four pins, unlike the other groups, which insist on the first one only. A -1
    // marks a pin that has not been set up.
    for (int32_t p : row->pin) {
      if (p == -1) return kScartIncomplete;
    }
    // The value 2 marks an input that has not been chosen, so a row with it in either field is
    // still incomplete.
    if (row->fbInput == 2 || row->auxInput == 2) return kScartIncomplete;
    input = {vdec::HFW_VDEC_CMD_SET_SCART_CONNECTOR, Avdc_PinToVdecInput(row->pin[0]), Avdc_PinToVdecInput(row->pin[1]),
             Avdc_PinToVdecInput(row->pin[2]), Avdc_PinToVdecInput(row->pin[3])};
    Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector: SCARTa Param %d %d, %d, %d\n", row->pin[0], row->pin[1],
                   row->pin[2], row->pin[3]);
    Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector: SCARTb Param %d %d, %d, %d\n",
                   static_cast<int>(input.param1), static_cast<int>(input.param2), static_cast<int>(input.param3),
                   static_cast<int>(input.param4));
  } else {
    // Only the first pin is required here. Later pins may be -1 and are still translated: a row
    // with pins {17, -1, -1, -1} sends 17 and then 255 for an unused pin.
    if (row->pin[0] == -1) return HWL_ERROR_NOT_SUPPORTED;
    input = {vdec::HFW_VDEC_CMD_SET_CONNECTOR, kind, Avdc_PinToVdecInput(row->pin[0]), Avdc_PinToVdecInput(row->pin[1]),
             Avdc_PinToVdecInput(row->pin[2])};
  }
  {
    // The process mutex guards the shared instance, and the inner block releases it before any
    // engine command is sent. HwlAvdc_GetConnector later reports this stored number for inputs
    // that are not SCART.
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    in->connectorChanged = 1;
    in->inputSource.connectorType = connector;
  }
  HfwVdecHostCmd status{};
  // A failed status query counts as not running, so the connector change still goes ahead but
  // without a stop and restart. HwlAvdc_SetStandardEx differs here and gives up when the query
  // fails.
  const bool was_running =
      Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &status) == HWL_OK && engine_runs(status);
  if (was_running) Avdc_VdecStop(handle);
  const int input_rc = AvdcHfwVdec_HostCommand(handle, &input);
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetConnector( %d ): AvdcHfwVdec_HostCommand, ret=%d\n",
                 static_cast<int>(connector), input_rc);
  const int chip = static_cast<int>(pi->chip->frame->chip);
  if (!group.scart) {
    // For connector 1 this writes 0x19 and sets mode 1; for connector 11 it writes 0x1900 and sets
    // mode 2.
    VyrCore_WriteReg32(chip, 0x8B40, group.register_8b40);
    rc = Avdc_SetMode(handle, group.mode, connector);
  } else {
    Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_SetScartFBInput avdcHandle %d fbInput %d\n", Avdc_HandleNumber(handle),
                   static_cast<int>(row->fbInput));
    // Only the device whose low 16 bits are 0x4872 is sent the blanking input. On other devices rc
    // becomes HWL_ERROR_NOT_SUPPORTED, and the mode change below is skipped.
    if ((VyrCore_GetDeviceId(0) & 0xFFFF) == 0x4872) {
      rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_SCART_FB_INPUT, row->fbInput);
    } else {
      rc = HWL_ERROR_NOT_SUPPORTED;
    }
    Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_SetScartFBInput rc = 0x%x\n", static_cast<unsigned>(rc));
    if (rc == HWL_OK) rc = Avdc_SetMode(handle, 1, connector);
  }
  // The restart does not depend on rc, so an engine that was running is started again even when
  // the mode change failed. The caller gets rc, not the result of the restart.
  if (was_running) Avdc_VdecStart(handle);
  return rc;
}

// Asks the engine which input it uses, turns the reply back into pins and looks for a connector
// row with the same pins. An input that matches no row gives connector 0 with HWL_OK, so callers
// must treat 0 as unknown rather than as an error.
int HwlAvdc_GetConnector(HWL_HANDLE handle, uint32_t* connector) {
  if (!connector) return HWL_ERROR_NULL_POINTER;
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetConnector");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  HfwVdecHostCmd f{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &f);
  if (rc != HWL_OK) return rc;
  uint32_t out = 0;
  switch (f.param1) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7: {
      // For these kinds, words 2 to 4 of the reply carry the inputs, in the order
      // HwlAvdc_SetConnector sent them.
      const int32_t pins[3] = {Avdc_VdecInputToPin(f.param2), Avdc_VdecInputToPin(f.param3),
                               Avdc_VdecInputToPin(f.param4)};
      for (uint32_t c = 1; c <= 29; ++c) {
        const HwlAvdcConnectorSetup* row = Avdc_ConnectorRow(c);
        if (row && row->pin[0] == pins[0] && row->pin[1] == pins[1] && row->pin[2] == pins[2]) {
          VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
          // A matching row only shows that the engine's pins belong to a known connector. The
          // number reported is the stored one and not c, because rows may share the same pins and
          // the first match could be the wrong one.
          out = Avdc_Shared(pi)->inputSource.connectorType;
          break;
        }
      }
      break;
    }
    case 5: {
      HfwVdecHostCmd s{};
      // The general reply has room for three inputs after the kind, so the four SCART pins need a
      // second command.
      rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SCART_CONNECTOR, 0, 0, 0, 0, &s);
      if (rc != HWL_OK) return rc;
      const int32_t pins[4] = {Avdc_VdecInputToPin(s.param1), Avdc_VdecInputToPin(s.param2),
                               Avdc_VdecInputToPin(s.param3), Avdc_VdecInputToPin(s.param4)};
      for (uint32_t c : {13u, 27u}) {
        const HwlAvdcConnectorSetup* row = Avdc_ConnectorRow(c);
        if (row && row->pin[0] == pins[0] && row->pin[1] == pins[1] && row->pin[2] == pins[2] &&
            row->pin[3] == pins[3]) {
          // SCART reports the row that matched, not the stored connector. If 13 and 27 have equal
          // pins, 13 wins because it is tried first.
          out = c;
          break;
        }
      }
      break;
    }
    default: break;
  }
  *connector = out;
  return HWL_OK;
}

// Switches the VDEC engine to the IF input with the usual stop, change and restart. The stored
// connectorType and connectorChanged stay as they were, and no mode or register is written. The
// YPrPb instance is refused.
int Avdc_SetIfDemodInput(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_SetIfDemodInput");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (is_type(pi, kAvdcTypeYprpb)) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd status{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &status);
  if (rc != HWL_OK) return rc;
  const bool was_running = engine_runs(status);
  if (was_running) Avdc_VdecStop(handle);
  rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_CONNECTOR, kIfDemodInput);
  if (was_running) Avdc_VdecStart(handle);
  return rc;
}

// ---- Standards -----------------------------------------------------------------------------

int Avdc_UpdateCombFilter(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_UpdateCombFilter");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  uint32_t setting = 5;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    const AvdcInstance* in = Avdc_Shared(pi);
    const uint32_t s = in->inputSource.videoStandard;
    // Outside composite mode the setting stays 5. In composite mode standards 785 to 792 and 795
    // force 5 as well, and others use the configured combFilter.
    if (in->vdecMode == 1) setting = (s >= 785 && s <= 792) || s == 795 ? 5 : in->combFilter;
  }
  static constexpr uint32_t kEngineValue[6] = {0, 1, 3, 5, 2, 4};
  // Settings and engine values are numbered differently. With combFilter 2 and standard 768 the
  // engine gets 3, and with standard 790 the setting is 5 and the engine gets 4. A setting of 6 or
  // more is sent as 5, which keeps the index in range.
  const uint32_t value = setting < 6 ? kEngineValue[setting] : 5;
  return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_COMB_FILTER, value);
}

// Looks the standard up, then sends the kernel format, the engine standard and the decoder mode in
// that order, each only if the step before succeeded. The new number is stored last, so a failed
// change leaves the earlier one in inputSource.videoStandard.
int HwlAvdc_SetStandardEx(HWL_HANDLE handle, uint32_t standard) {
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetStandardEx()\n");
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetStandardEx AvdcHandle %d, standard %d\n", Avdc_HandleNumber(handle),
                 static_cast<int>(standard));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetStandardEx");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcInstance* in = Avdc_Shared(pi);
  // These two numbers have no table row, so they must be caught before the lookup, which would
  // refuse them and switch the mode off. They are stored without touching the engine.
  if (standard == 0 || standard == 767) {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    in->inputSource.videoStandard = standard;
    return HWL_OK;
  }
  StandardEntry entry{};
  if (!find_standard(standard, &entry)) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardEx(), standard-%d is not supported\n",
                   static_cast<int>(standard));
    // An unsupported number also switches the decoder mode to 0, so this refusal has an effect on
    // the hardware.
    Avdc_SetMode(handle, 0, 1);
    return HWL_ERROR_BAD_PARAMETER;
  }
  HfwVdecHostCmd f{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &f);
  if (rc != HWL_OK) return rc;
  const bool was_running = engine_runs(f);
  if (was_running) Avdc_VdecStop(handle);
  // Component and graphics standards tell the kernel their input format before the engine is
  // programmed. Composite rows have format 0 and skip this step.
  if (entry.klass >= 2) {
    Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_UpdateInputFormat()\n");
    Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_UpdateInputFormat AvdcHandle %d\n", Avdc_HandleNumber(handle));
    const uint32_t format = entry.format & 0xFFFF;
    rc = Avdc_KernelSend(pi, kAvdcKernelInputFormat, &format, 1);
  }
  if (rc == HWL_OK) {
    // The frame keeps the status reply's word 2 unless a graphics format goes there.
    f.cmd = vdec::HFW_VDEC_CMD_SET_STANDARD;
    f.param1 = entry.engine;
    if (entry.klass == 3) f.param2 = entry.format;
    rc = AvdcHfwVdec_HostCommand(handle, &f);
  }
  uint32_t connector = 0;
  // Avdc_SetMode needs the connector as well as the class, and it is read back from the engine
  // here rather than taken from shared state.
  if (rc == HWL_OK) rc = HwlAvdc_GetConnector(handle, &connector);
  if (rc == HWL_OK) rc = Avdc_SetMode(handle, entry.klass, connector);
  if (rc == HWL_OK) {
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      in->inputSource.videoStandard = standard;
    }
    // Comb filter and motion buffer are updated for the VDEC instance only, and after the mutex is
    // released, because Avdc_UpdateCombFilter takes the same mutex itself.
    if (in->Type == kAvdcTypeVdec) {
      Avdc_UpdateCombFilter(handle);
      // One motion buffer at most, whatever the number of changes.
      Avdc_UpdateMotionDetect(handle);
    }
  }
  // When the engine was running, the caller gets the result of the restart. The value of rc is
  // returned only for an engine that was stopped.
  if (was_running) return Avdc_VdecStart(handle);
  return rc;
}

int HwlAvdc_GetStandardEx(HWL_HANDLE handle, uint32_t* standard) {
  if (!standard) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_GetStandardEx() Invalid pointer \n");
    return HWL_ERROR_NULL_POINTER;
  }
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetStandardEx");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // The YPrPb instance does not ask its engine for a standard. It reports the stored number while
  // the input is locked and 0 otherwise.
  if (is_type(pi, kAvdcTypeYprpb)) {
    // The lock is queried before the mutex is taken, so the guard covers just the read of the
    // stored standard.
    const uint32_t locked = AvdcLock(handle) ? 1 : 0;
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    *standard = locked ? Avdc_Shared(pi)->inputSource.videoStandard : 0;
    return HWL_OK;
  }
  HfwVdecHostCmd f{};
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_STANDARD, 0, 0, 0, 0, &f);
  if (rc != HWL_OK) return rc;
  uint32_t out = 0;
  if (standard_of_engine(f.param1, &out)) {
    *standard = out;
  } else {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_GetStandardEx Switch statement default reached!\n");
  }
  return HWL_OK;
}

// Translates the four legacy numbers and hands over to HwlAvdc_SetStandardEx: 57 becomes 771,
// which programs engine value 4. An unknown number is refused whether or not a connector is
// selected.
int HwlAvdc_SetStandard(HWL_HANDLE handle, uint32_t legacy) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetStandard");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  uint32_t mapped = 0;
  bool known = true;
  switch (legacy) {
    case 0: mapped = 0; break;
    case 54: mapped = 768; break;
    case 56: mapped = 770; break;
    case 57: mapped = 771; break;
    default: known = false; break;
  }
  uint32_t connector = 0;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    connector = Avdc_Shared(pi)->inputSource.connectorType;
  }
  if (!known) return HWL_ERROR_BAD_PARAMETER;
  // Without a connector the call succeeds but does nothing; the standard is not remembered for
  // later.
  if (connector == 0) {
    Hwl_DebugPrint(kAvdcPrintModule, 4, "%s: AVDC Connector is not selected!\n", "HwlAvdc_SetStandard");
    return HWL_OK;
  }
  return HwlAvdc_SetStandardEx(handle, mapped);
}

// The reverse of HwlAvdc_SetStandard, working on the extended read-back. Standards without a
// legacy number, such as 779, give HWL_ERROR_BAD_PARAMETER and leave *legacy unwritten.
int HwlAvdc_GetStandard(HWL_HANDLE handle, uint32_t* legacy) {
  if (!legacy) return HWL_ERROR_BAD_PARAMETER;
  uint32_t standard = 0;
  const int rc = HwlAvdc_GetStandardEx(handle, &standard);
  if (rc != HWL_OK) return rc;
  switch (standard) {
    case 0: *legacy = 0; return HWL_OK;
    case 768: *legacy = 54; return HWL_OK;
    case 770: *legacy = 56; return HWL_OK;
    case 771: *legacy = 57; return HWL_OK;
    default:
      Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_GetStandard Reached switch statement default\n");
      return HWL_ERROR_BAD_PARAMETER;
  }
}

// Programs a graphics timing given by its totals instead of by a table row. The connector is read
// first because both the refusal and the normal path pass it to Avdc_SetMode.
int HwlAvdc_SetStandardUser(HWL_HANDLE handle, const HwlAvdcUserStandard* record) {
  AvdcProcessInstance* pi = static_cast<AvdcProcessInstance*>(handle);
  if (!pi || pi->Signature != kAvdcSignature || !pi->pProcessContext) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardUser: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!record) return HWL_ERROR_NULL_POINTER;
  uint32_t connector = 0;
  int rc = HwlAvdc_GetConnector(handle, &connector);
  if (rc != HWL_OK) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardUser(), HwlAvdc_GetConnector returned 0x%x\n",
                   static_cast<unsigned>(rc));
    return rc;
  }
  if (!record->isGraphics) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardUser(), non VGA standards are not supported\n");
    // As in HwlAvdc_SetStandardEx, refusing the standard also switches the decoder mode to 0.
    Avdc_SetMode(handle, 0, connector);
    return HWL_ERROR_BAD_PARAMETER;
  }
  HfwVdecHostCmd status{};
  rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &status);
  if (rc != HWL_OK) return rc;
  const bool was_running = engine_runs(status);
  if (was_running) {
    rc = Avdc_VdecStop(handle);
    if (rc != HWL_OK) return rc;
  }
  // The kernel and the engine take the same record in different orders. A record with totals 2160
  // and 1250, vFreq 60 and param4 44 sends the kernel 0, 2160, 1250, 60, 1 and the engine 2160,
  // 1250, 44, 60.
  const uint32_t words[5] = {0, record->hTotal, record->vTotal, record->vFreq, record->isGraphics};
  rc = Avdc_KernelSend(pi, kAvdcKernelUserStandard, words, 5);
  if (rc == HWL_OK) rc = Avdc_SetMode(handle, 3, connector);
  if (rc == HWL_OK) {
    rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_STANDARD_USER, record->hTotal, record->vTotal, record->param4,
                      record->vFreq);
  }
  if (rc == HWL_OK) {
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      Avdc_Shared(pi)->inputSource.videoStandard = record->standard;
    }
    // Both updates follow the store above, since the comb filter is chosen from the stored
    // standard and mode.
    Avdc_UpdateMotionDetect(handle);
    Avdc_UpdateCombFilter(handle);
    if (was_running) rc = Avdc_VdecStart(handle);
  }
  Hwl_DebugPrint(kAvdcPrintModule, 5, "HwlAvdc_SetStandardUser(), standard-%d, rc = 0x%x\n",
                 static_cast<int>(record->standard), static_cast<unsigned>(rc));
  return rc;
}

// Sends just the standard number and horizontal total to the kernel, sets graphics mode, then
// gives the total to the engine. It does not stop or start the engine, and
// inputSource.videoStandard keeps its earlier value.
int HwlAvdc_SetStandardHtotal(HWL_HANDLE handle, const HwlAvdcUserStandard* record) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetStandardHtotal");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (!record->isGraphics) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardHtotal(), non VGA standards are not supported\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  uint32_t connector = 0;
  int rc = HwlAvdc_GetConnector(handle, &connector);
  if (rc != HWL_OK) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_SetStandardHtotal(), HwlAvdc_GetConnector returned 0x%x\n",
                   static_cast<unsigned>(rc));
    return rc;
  }
  const uint32_t words[2] = {record->standard, record->hTotal};
  rc = Avdc_KernelSend(pi, kAvdcKernelHtotal, words, 2);
  if (rc == HWL_OK) rc = Avdc_SetMode(handle, 3, connector);
  if (rc == HWL_OK) rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_STANDARD_HTOTAL, record->hTotal);
  Hwl_DebugPrint(kAvdcPrintModule, 5, "HwlAvdc_SetStandardHtotal(), standard-%d, rc=0x%x \n",
                 static_cast<int>(record->standard), static_cast<unsigned>(rc));
  return rc;
}

int HwlAvdc_DetectStandardEx(HWL_HANDLE handle, uint32_t*, uint32_t) {
  auto* pi = static_cast<AvdcProcessInstance*>(handle);
  if (!pi || pi->Signature != kAvdcSignature || !pi->pProcessContext) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "HwlAvdc_DetectStandard: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Detection on both instance types runs through the monitor and the
  // configuration's detection request.
  return HWL_OK;
}

int Avdc_GetStandardInternal(HwlProcessContext* chip, uint32_t name, uint32_t* standard) {
  // The order of these tests matters: chip must be known to be non-null before chip->frame is
  // read.
  if (!chip || !standard || !chip->frame) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "Avdc_GetStandardInternal() Invalid pointer \n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (name != HWL_AVDC_M430_VDEC && name != HWL_AVDC_M430_YPRPB) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "Avdc_GetStandardInternal() HWL_ERROR_INVALID_NAME\n");
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t hw = name == HWL_AVDC_M430_VDEC ? 0 : 1;
  // An instance nobody has opened reports standard 0 with HWL_OK, so callers can ask about either
  // name without opening it first.
  if (Avdc_FrameContext(chip->frame)->instance[hw].RefCount == 0) {
    *standard = 0;
    return HWL_OK;
  }
  const int rc = HwlAvdc_GetStandardEx(&Avdc_ProcessData(chip)->instance[hw], standard);
  if (rc != HWL_OK) Hwl_DebugPrint(kAvdcPrintModule, 3, "Avdc_GetStandardInternal() GetStandardEx error \n");
  return rc;
}

// ---- Tuning and the format report ----------------------------------------------------------------

namespace {
// Runs one engine function under the firmware mutex and folds any non-zero result into
// HWL_AVDC_ERROR_ENGINE. The context is a local of this function, so call must be finished with
// the pointer when it returns.
template <typename Call>
int engine_call(HWL_HANDLE handle, const char* entry, Call call) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, entry);
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t fw_mutex = pi->pProcessContext->FwMutexID;
  // An id of 0 means there is no mutex to take. The result is remembered so that the unlock below
  // only ever follows a successful lock.
  const bool locked = fw_mutex && VyrCore_MutexLock(fw_mutex, -1) == 0;
  vdec::HfwVdecContext context = Avdc_EngineContext(pi);
  const uint32_t r = call(&context);
  if (locked) VyrCore_MutexUnlock(fw_mutex);
  return r == 0 ? HWL_OK : HWL_AVDC_ERROR_ENGINE;
}
}  // namespace

// The instance's module decides what request and reply must point to. For the VDEC engine both are
// cast to HfwVdecTuneMsg without a check, while the YPrPb engine receives the raw pointers.
int HwlAvdc_tune(HWL_HANDLE handle, void* request, void* reply) {
  return engine_call(handle, "HwlAvdc_tune", [&](vdec::HfwVdecContext* c) {
    return c->module == vdec::kHfwEngineModuleYprpb ? HfwYprpb_Tune(c, request, reply)
                                                    : vdec::HfwVdec_Tune(c, static_cast<vdec::HfwVdecTuneMsg*>(request),
                                                                         static_cast<vdec::HfwVdecTuneMsg*>(reply));
  });
}

int HwlAvdc_Tune_Notify(HWL_HANDLE handle, uint32_t value1, uint32_t value2) {
  return engine_call(handle, "HwlAvdc_Tune_Notify", [&](vdec::HfwVdecContext* c) {
    return c->module == vdec::kHfwEngineModuleYprpb ? HfwYprpb_TuneNotify(c, value1, value2)
                                                    : vdec::HfwVdec_TuneNotify(c, value1, value2);
  });
}

int Avdc_TriggerFormatDetected(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_TriggerFormatDetected");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // The message carries no words, hence the null pointer with a count of 0.
  return Avdc_KernelSend(pi, kAvdcKernelTriggerFormat, nullptr, 0);
}
