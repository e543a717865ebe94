// The analogue decoder's small parameter calls: each reads or writes one
// group of decoder parameters through a single host command (filters,
// coefficients, sync and VBI settings, comb filter, noise reduction, raw
// engine registers, sample rate, blue switch, SCART fast blanking, picture
// controls, Cr/Cb gains and offsets, IF coefficients, Y/C delay, VBI
// window), the entries kept only so that older clients link, and the
// component's debug report.
//
// The host command validates the handle (3); the engine module that lacks
// a command refuses it (0x08000001). Ranges and pointers are checked
// before anything is sent.
#include <cinttypes>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vdec::HfwVdecHostCmd;

// Result of retired entries further down, such as HwlAvdc_SetSharpness, that send no host command.
// Entries that report missing hardware support mostly use HWL_ERROR_NOT_SUPPORTED, so a client can
// tell the two cases apart.
constexpr int kObsolete = 28;
// Returned by HwlAvdc_GetLowPowerState in place of the command's own result when the engine's
// status word is neither 0 nor 1.
constexpr int kUnknownStatus = 31;

// A text without arguments is printed as it stands.
void debug(int level, const char* format, auto... args) {
  // Passing the text as an argument of "%s" keeps a percent sign in it from being read as a
  // conversion. The branch is chosen at compile time, per argument list.
  if constexpr (sizeof...(args) == 0) {
    Hwl_DebugPrint(kAvdcPrintModule, level, "%s", format);
  } else {
    // The arguments follow printf rules, so each must have the type its specifier expects. That is
    // why callers cast uint32_t values to int for %d.
    Hwl_DebugPrint(kAvdcPrintModule, level, format, args...);
  }
}

// One host command with its input words; the frame (zeroed but for them)
// comes back in *f, the result is logged under the member's name.
int call(HWL_HANDLE handle, const char* name, HfwVdecHostCmd* f) {
  // This is the one place in these parameter calls that reaches AvdcHfwVdec_HostCommand, so each
  // command sent leaves a result line at level 6. The same frame carries input and reply: a getter
  // must take its values from *f after this returns.
  const int rc = AvdcHfwVdec_HostCommand(handle, f);
  debug(6, "%s rc = 0x%x\n", name, static_cast<unsigned>(rc));
  return rc;
}
// Overload for commands whose reply words don't matter: the frame is local and is dropped, and
// only the result code comes back. Words not given are sent as 0. A getter has to build its own
// frame and use the overload above.
int call(HWL_HANDLE handle, const char* name, uint32_t cmd, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
         uint32_t p4 = 0) {
  // The order here is the frame's layout: command first, then param1 to param4.
  HfwVdecHostCmd f = {cmd, p1, p2, p3, p4};
  return call(handle, name, &f);
}

// Comb filter numbering: the engine's value of each API value.
constexpr uint32_t kCombEngine[6] = {0, 1, 3, 5, 2, 4};
// Reverse lookup in kCombEngine. The table holds each of 0 to 5 once, so at most one entry
// matches: engine value 5 gives API value 3, engine value 2 gives API value 4. A new filter must
// keep the values unique or the reverse becomes ambiguous.
bool comb_api(uint32_t engine, uint32_t* api) {
  for (uint32_t a = 0; a < 6; ++a) {
    if (kCombEngine[a] == engine) {
      *api = a;
      return true;
    }
  }
  // An engine value outside the table leaves *api unwritten, so callers must test the result
  // before using it.
  return false;
}

// Logs the text and hands the given result straight back, which lets each retired entry be one
// return statement with its own log level and code.
int obsolete(int level, const char* text, int result) {
  debug(level, "%s", text);
  return result;
}

}  // namespace

// ---- Filters and coefficients -----------------------------------------------------------------

int HwlAvdc_GetSMPTEFilterCoefficients(HWL_HANDLE handle, int16_t* coefficients) {
  debug(6, "HwlAvdc_GetSMPTEFilterCoefficients AvdcHandle %p\n", handle);
  // The null check comes before the loop, so a bad pointer costs no command.
  if (!coefficients) return HWL_ERROR_NULL_POINTER;
  // One command per coefficient: the index goes out in param1 and the value comes back in param2.
  for (uint32_t i = 0; i < 16; ++i) {
    HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF, i};
    const int rc = call(handle, "HwlAvdc_GetSMPTEFilterCoefficients", &f);
    // A failure at index i ends the read with elements 0 to i-1 already filled and the rest as the
    // caller left them.
    if (rc != HWL_OK) return rc;
    // Only the low 16 bits carry the coefficient, and they are read as signed: a reply of 0xFFF0
    // is stored as -16.
    coefficients[i] = static_cast<int16_t>(f.param2 & 0xFFFF);
  }
  return HWL_OK;
}

// Takes unsigned 16-bit words where the getter yields signed ones. A negative coefficient
// therefore goes out as its bit pattern, -16 as 0xFFF0, which the getter's mask and cast turn back
// into -16.
int HwlAvdc_SetSMPTEFilterCoefficients(HWL_HANDLE handle, const uint16_t* coefficients) {
  debug(6, "HwlAvdc_SetSMPTEFilterCoefficients AvdcHandle %p\n", handle);
  if (!coefficients) return HWL_ERROR_NULL_POINTER;
  for (uint32_t i = 0; i < 16; ++i) {
    // The third input word is 1 with index 15 and 0 with the fifteen before it, so it marks the
    // end of the set. The indices must go out in ascending order for that mark to come last.
    const int rc = call(handle, "HwlAvdc_SetSMPTEFilterCoefficients", vdec::HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF, i,
                        coefficients[i], i == 15 ? 1 : 0);
    // Stopping here means the end mark is not sent for an incomplete set, though the coefficients
    // before the failure have already gone out.
    if (rc != HWL_OK) return rc;
  }
  return HWL_OK;
}

int HwlAvdc_GetSMPTEFilterEnable(HWL_HANDLE handle, uint32_t* smpte, uint32_t* chroma) {
  debug(6, "HwlAvdc_GetSMPTEFilterEnable AvdcHandle %p\n", handle);
  if (!smpte || !chroma) return HWL_ERROR_NULL_POINTER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_SMPTE_FILTER_ENABLE};
  const int rc = call(handle, "HwlAvdc_GetSMPTEFilterEnable", &f);
  // Both outputs keep the caller's values on failure. The chroma word has the opposite sense in
  // the engine: a reply of 0 is reported as 1 and any other value as 0.
  if (rc == HWL_OK) {
    *smpte = f.param1;
    *chroma = f.param2 == 0 ? 1 : 0;
  }
  return rc;
}

int HwlAvdc_SetSMPTEFilterEnable(HWL_HANDLE handle, uint32_t smpte, uint32_t chroma) {
  debug(6, "HwlAvdc_SetSMPTEFilterEnable AvdcHandle %p, smpte %d, chroma %d\n", handle, static_cast<int>(smpte),
        static_cast<int>(chroma));
  // Only chroma is inverted on the way out, matching the getter: 0 is sent as 1, and 1 or any
  // other non-zero value as 0. The smpte word goes out as given.
  return call(handle, "HwlAvdc_SetSMPTEFilterEnable", vdec::HFW_VDEC_CMD_SET_SMPTE_FILTER_ENABLE, smpte,
              chroma == 0 ? 1 : 0);
}

int HwlAvdc_GetDecimatorCoeffs(HWL_HANDLE handle, uint32_t* coefficients) {
  debug(6, "HwlAvdc_GetDecimatorCoeffs AvdcHandle %p\n", handle);
  if (!coefficients) return HWL_ERROR_NULL_POINTER;
  // Works like the SMPTE filter read, with ten entries instead of sixteen.
  for (uint32_t i = 0; i < 10; ++i) {
    HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_DECIMATOR_COEFFS, i};
    const int rc = call(handle, "HwlAvdc_GetDecimatorCoeffs", &f);
    if (rc != HWL_OK) return rc;
    // The whole 32-bit reply word is kept, with no mask or sign conversion.
    coefficients[i] = f.param2;
  }
  return HWL_OK;
}

int HwlAvdc_SetDecimatorCoeffs(HWL_HANDLE handle, const uint32_t* coefficients) {
  debug(6, "HwlAvdc_SetDecimatorCoeffs AvdcHandle %p\n", handle);
  if (!coefficients) return HWL_ERROR_NULL_POINTER;
  int rc = HWL_OK;
  for (uint32_t i = 0; i < 10; ++i) {
    rc = call(handle, "HwlAvdc_SetDecimatorCoeffs", vdec::HFW_VDEC_CMD_SET_DECIMATOR_COEFFS, i, coefficients[i],
              i == 9 ? 1 : 0);
  }
  return rc;
}

// ---- Sync, VBI, time base, coring, motion, post filter, chroma ------------------------------------

int HwlAvdc_GetHsyncStatus(HWL_HANDLE handle, uint32_t* locked) {
  debug(6, "HwlAvdc_GetHsyncStatus AvdcHandle %p\n", handle);
  // The code for a null pointer differs between entries: this one gives HWL_ERROR_BAD_PARAMETER,
  // others HWL_ERROR_NULL_POINTER. Clients can see it, so making the codes uniform would change
  // the interface.
  if (!locked) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_HSYNC_STATUS};
  const int rc = call(handle, "HwlAvdc_GetHsyncStatus", &f);
  // On failure the caller's value stays, so it must look at the result before trusting *locked.
  if (rc == HWL_OK) *locked = f.param1;
  return rc;
}

int HwlAvdc_SetHsyncLines(HWL_HANDLE handle, uint32_t enable, uint32_t lines) {
  debug(6, "HwlAvdc_SetHsyncLines AvdcHandle %p, bEnable %d, nLines %d\n", handle, static_cast<int>(enable),
        static_cast<int>(lines));
  // Neither value is limited or normalised here; both reach the engine exactly as passed.
  return call(handle, "HwlAvdc_SetHsyncLines", vdec::HFW_VDEC_CMD_SET_HSYNC_LINES, enable, lines);
}

int HwlAvdc_GetVbiParam(HWL_HANDLE handle, HwlAvdcVbiParam* param) {
  debug(6, "HwlAvdc_GetVbiParam AvdcHandle %p\n", handle);
  if (!param) return HWL_ERROR_BAD_PARAMETER;
  // The reply words come in the order the setter sends them: line mask, GemStar flag, line offset.
  // The flag reads as 1 only for a reply of exactly 1.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_VBI_PARAM};
  const int rc = call(handle, "HwlAvdc_GetVbiParam", &f);
  *param = {f.param1, f.param2 == 1 ? 1u : 0u, f.param3};
  return rc;
}

int HwlAvdc_SetVbiParam(HWL_HANDLE handle, const HwlAvdcVbiParam* param) {
  debug(6, "HwlAvdc_SetVbiParam AvdcHandle %p\n", handle);
  if (!param) return HWL_ERROR_NULL_POINTER;
  // GemStar is reduced to 0 or 1, so a caller's 5 goes out as 1, the one value the getter reports
  // as set. HwlAvdc_SetVbiVertical and HwlAvdc_SetVbiHorizontal use this same command, so they act
  // on the same settings.
  return call(handle, "HwlAvdc_SetVbiParam", vdec::HFW_VDEC_CMD_SET_VBI_PARAM, param->VbiLineMask,
              param->GemStar ? 1 : 0, param->VbiLineOffset);
}

int HwlAvdc_GetTBCTmGainAdj(HWL_HANDLE handle, uint32_t* enable) {
  debug(6, "HwlAvdc_GetTBCTmGainAdj AvdcHandle %p\n", handle);
  if (!enable) return HWL_ERROR_INVALID_HANDLE;
  // Any non-zero reply word is reported as 1, so the caller sees a plain 0 or 1.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_TBC_TM_GAIN_ADJ};
  const int rc = call(handle, "HwlAvdc_GetTBCTmGainAdj", &f);
  *enable = f.param1 ? 1 : 0;
  return rc;
}

int HwlAvdc_SetTBCTmGainAdj(HWL_HANDLE handle, uint32_t enable) {
  debug(6, "HwlAvdc_SetTBCTmGainAdj AvdcHandle %p, bEnable %d\n", handle, static_cast<int>(enable));
  return call(handle, "HwlAvdc_SetTBCTmGainAdj", vdec::HFW_VDEC_CMD_SET_TBC_TM_GAIN_ADJ, enable);
}

int HwlAvdc_GetLumaCoring(HWL_HANDLE handle, uint32_t* enable) {
  debug(6, "HwlAvdc_GetLumaCoring AvdcHandle %p\n", handle);
  if (!enable) return HWL_ERROR_NULL_POINTER;
  // The engine's word is a disable flag: a reply of 1 means coring is off and is reported as 0,
  // any other value as 1.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_LUMA_CORING};
  const int rc = call(handle, "HwlAvdc_GetLumaCoring", &f);
  *enable = f.param1 != 1 ? 1 : 0;
  return rc;
}

int HwlAvdc_SetLumaCoring(HWL_HANDLE handle, uint32_t enable) {
  debug(6, "HwlAvdc_SetLumaCoring AvdcHandle %p, CoringEnable %d\n", handle, static_cast<int>(enable));
  // Inverts the API's enable into the engine's disable flag: 0 is sent as 1, any non-zero value as
  // 0. Change this only together with the getter, or reading back would give the opposite.
  return call(handle, "HwlAvdc_SetLumaCoring", vdec::HFW_VDEC_CMD_SET_LUMA_CORING, enable == 0 ? 1 : 0);
}

int HwlAvdc_GetMotionSpeed(HWL_HANDLE handle, uint32_t* level) {
  debug(6, "HwlAvdc_GetMotionSpeed AvdcHandle %p\n", handle);
  if (!level) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_MOTION_SPEED};
  const int rc = call(handle, "HwlAvdc_GetMotionSpeed", &f);
  *level = f.param1;
  return rc;
}

int HwlAvdc_SetMotionSpeed(HWL_HANDLE handle, uint32_t level) {
  debug(6, "HwlAvdc_SetMotionSpeed AvdcHandle %p, SpeedLevel %d\n", handle, static_cast<int>(level));
  // Levels 0 to 7 pass and 8 is refused without a command. The log line comes before the check, so
  // a refused level still shows up in the log.
  if (level > 7) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetMotionSpeed", vdec::HFW_VDEC_CMD_SET_MOTION_SPEED, level);
}

int HwlAvdc_GetPostFilter(HWL_HANDLE handle, uint32_t* luma, uint32_t* chroma) {
  debug(6, "HwlAvdc_GetPostFilter AvdcHandle %p\n", handle);
  if (!luma || !chroma) return HWL_ERROR_BAD_PARAMETER;
  // Both reply words are disable flags, as with luma coring: 1 is reported as 0 and anything else
  // as 1, separately for luma and chroma.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_POST_FILTER};
  const int rc = call(handle, "HwlAvdc_GetPostFilter", &f);
  *luma = f.param1 != 1 ? 1 : 0;
  *chroma = f.param2 != 1 ? 1 : 0;
  return rc;
}

int HwlAvdc_SetPostFilter(HWL_HANDLE handle, uint32_t luma, uint32_t chroma) {
  debug(6, "HwlAvdc_SetPostFilter AvdcHandle %p, LumaEnable %d, ChromaEnable %d\n", handle, static_cast<int>(luma),
        static_cast<int>(chroma));
  // Each enable is inverted on its own: luma 1 with chroma 0 goes out as the words 0 and 1.
  return call(handle, "HwlAvdc_SetPostFilter", vdec::HFW_VDEC_CMD_SET_POST_FILTER, luma == 0 ? 1 : 0,
              chroma == 0 ? 1 : 0);
}

int HwlAvdc_GetChromaThresholds(HWL_HANDLE handle, HwlAvdcChromaThresholds* thresholds) {
  debug(6, "HwlAvdc_GetChromaThresholds AvdcHandle %p\n", handle);
  if (!thresholds) return HWL_ERROR_NULL_POINTER;
  // The first word is fixed at 0 in both the read and the write, so the levels sit in param2 and
  // param3 rather than in param1 and param2.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS, 0};
  const int rc = call(handle, "HwlAvdc_GetChromaThresholds", &f);
  // High comes from param3 and low from param2. The setter sends them in the same places, so
  // swapping one side alone would exchange the levels.
  thresholds->HighChromaLevel = f.param3;
  thresholds->LowChromaLevel = f.param2;
  return rc;
}

int HwlAvdc_SetChromaThresholds(HWL_HANDLE handle, const HwlAvdcChromaThresholds* thresholds) {
  debug(6, "HwlAvdc_SetChromaThresholds AvdcHandle %p\n", handle);
  if (!thresholds) return HWL_ERROR_NULL_POINTER;
  // Each level must fit in 16 bits: 0xFFFF passes, 0x10000 is refused. The two are not compared
  // with each other, so low above high goes through.
  if (thresholds->HighChromaLevel > 0xFFFF || thresholds->LowChromaLevel > 0xFFFF) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetChromaThresholds", vdec::HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS, 0,
              thresholds->LowChromaLevel, thresholds->HighChromaLevel);
}

// ---- Comb filter and noise reduction -------------------------------------------------------------

int HwlAvdc_GetCombFilter(HWL_HANDLE handle, uint32_t* filter) {
  debug(6, "HwlAvdc_GetCombFilter AvdcHandle %p\n", handle);
  if (!filter) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_COMB_FILTER};
  const int rc = call(handle, "HwlAvdc_GetCombFilter", &f);
  uint32_t api = 0;
  // Written only when the command succeeded and the reply is one of the engine's six values,
  // translated to the API's numbering: a reply of 3 gives 2. Callers should set *filter
  // beforehand.
  if (rc == HWL_OK && comb_api(f.param1, &api)) *filter = api;
  return rc;
}

int HwlAvdc_SetCombFilter(HWL_HANDLE handle, uint32_t filter) {
  debug(6, "HwlAvdc_SetCombFilter AvdcHandle %p, Cfilter %d\n", handle, static_cast<int>(filter));
  // Most setters here leave the handle check to the host command. This one resolves the handle
  // itself, because it goes through the process instance to reach shared state before any command
  // is sent.
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetCombFilter");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // The bound also guards the table lookup at the end: kCombEngine has entries 0 to 5 only.
  if (filter > 5) return HWL_ERROR_BAD_PARAMETER;
  {
    // The process mutex covers just the shared write. The inner block ends before the host
    // command, so the guard does not hold the mutex while the command runs.
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // The API's number is stored, not the engine's: for filter 3 the shared field holds 3 while
    // the engine is sent 5. Code reading the field must not pass it to the engine untranslated.
    Avdc_Shared(pi)->combFilter = filter;
  }
  return call(handle, "HwlAvdc_SetCombFilter", vdec::HFW_VDEC_CMD_SET_COMB_FILTER, kCombEngine[filter]);
}

int HwlAvdc_GetCombThreshold(HWL_HANDLE handle, uint32_t* adj2d, uint32_t* nonadj2d, uint32_t* frame3d,
                             uint32_t* motion3d) {
  debug(6, "HwlAvdc_GetCombThreshold AvdcHandle %p\n", handle);
  // Arguments are still checked although nothing can be read: a null pointer gives
  // HWL_ERROR_BAD_PARAMETER, four valid pointers HWL_ERROR_NOT_SUPPORTED. No output is written in
  // either case.
  if (!adj2d || !nonadj2d || !frame3d || !motion3d) return HWL_ERROR_BAD_PARAMETER;
  return HWL_ERROR_NOT_SUPPORTED;
}

int HwlAvdc_SetCombThreshold(HWL_HANDLE handle, uint32_t adj2d, uint32_t nonadj2d, uint32_t frame3d,
                             uint32_t motion3d) {
  debug(6, "HwlAvdc_SetCombThreshold AvdcHandle %p, %d, %d, %d, %d\n", handle, static_cast<int>(adj2d),
        static_cast<int>(nonadj2d), static_cast<int>(frame3d), static_cast<int>(motion3d));
  // Limits are inclusive, and frame3d has the smaller one: 15 passes, 16 is refused. Values in
  // range still end in HWL_ERROR_NOT_SUPPORTED and no command is sent.
  if (adj2d > 31 || nonadj2d > 31 || frame3d > 15 || motion3d > 31) return HWL_ERROR_BAD_PARAMETER;
  return HWL_ERROR_NOT_SUPPORTED;
}

int HwlAvdc_GetNoiseReduction(HWL_HANDLE handle, uint32_t* coring, uint32_t* chroma, uint32_t* luma) {
  debug(6, "HwlAvdc_GetNoiseReduction AvdcHandle %p\n", handle);
  if (!coring || !chroma || !luma) return HWL_ERROR_BAD_PARAMETER;
  // param1 to param3 hold coring, chroma and luma, the order in which the setter sends them.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_NOISE_REDUCTION};
  const int rc = call(handle, "HwlAvdc_GetNoiseReduction", &f);
  *coring = f.param1;
  *chroma = f.param2;
  *luma = f.param3;
  return rc;
}

int HwlAvdc_SetNoiseReduction(HWL_HANDLE handle, uint32_t coring, uint32_t chroma, uint32_t luma) {
  debug(6, "HwlAvdc_SetNoiseReduction AvdcHandle %p, %d, %d, %d\n", handle, static_cast<int>(coring),
        static_cast<int>(chroma), static_cast<int>(luma));
  // Each control has its own inclusive limit: coring 63, chroma 3, luma 4. One value out of range
  // refuses the whole call, so the three are never sent in part.
  if (coring > 63 || chroma > 3 || luma > 4) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetNoiseReduction", vdec::HFW_VDEC_CMD_SET_NOISE_REDUCTION, coring, chroma, luma);
}

// ---- Registers, sample rate, blue switch -----------------------------------------------------------

int HwlAvdc_GetRegister(HWL_HANDLE handle, uint32_t reg, uint32_t* value) {
  debug(6, "HwlAvdc_GetRegister AvdcHandle %p, reg 0x%x\n", handle, reg);
  if (!value) return HWL_ERROR_BAD_PARAMETER;
  // The register number goes out in param1 and stays there; the value comes back in param2. The
  // number isn't checked here.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_REGISTER, reg};
  const int rc = call(handle, "HwlAvdc_GetRegister", &f);
  *value = f.param2;
  return rc;
}

int HwlAvdc_SetRegister(HWL_HANDLE handle, uint32_t reg, uint32_t value) {
  debug(6, "HwlAvdc_SetRegister AvdcHandle %p, reg 0x%x, value 0x%x\n", handle, reg, value);
  // Register and value are passed on without any range check, so only the handle and the engine's
  // own rules stand between the caller and the register.
  return call(handle, "HwlAvdc_SetRegister", vdec::HFW_VDEC_CMD_SET_REGISTER, reg, value);
}

int HwlAvdc_GetAdcSampleRate(HWL_HANDLE handle, uint32_t* index) {
  debug(6, "HwlAvdc_GetAdcSampleRate AvdcHandle %p\n", handle);
  if (!index) return HWL_ERROR_NULL_POINTER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE};
  const int rc = call(handle, "HwlAvdc_GetAdcSampleRate", &f);
  // The engine replies with a rate in Hz, while the API deals in an index into kAvdcAdcRateHz.
  if (rc == HWL_OK) {
    for (uint32_t i = 0; i < 2; ++i) {
      // A rate equal to neither table entry leaves *index unchanged, so a caller that needs to
      // notice this should preset it to a value above 1.
      if (f.param1 == kAvdcAdcRateHz[i]) *index = i;
    }
  }
  return rc;
}

int HwlAvdc_SetAdcSampleRate(HWL_HANDLE handle, uint32_t index) {
  debug(6, "HwlAvdc_SetAdcSampleRate AvdcHandle %p, AdcSampleRate %d\n", handle, static_cast<int>(index));
  // Keeps the index within the two rates that the getter also searches.
  if (index > 1) return HWL_ERROR_BAD_PARAMETER;
  // The engine gets the rate in Hz taken from the table, not the index.
  return call(handle, "HwlAvdc_SetAdcSampleRate", vdec::HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, kAvdcAdcRateHz[index], 0, 0);
}

int HwlAvdc_GetBlueSwitchMode(HWL_HANDLE handle, uint32_t* mode, uint32_t* lock2unlock_ms, uint32_t* unlock2lock_ms,
                              uint32_t* colour) {
  debug(6, "HwlAvdc_GetBlueSwitchMode AvdcHandle %p\n", handle);
  if (!mode || !lock2unlock_ms || !unlock2lock_ms || !colour) return HWL_ERROR_NULL_POINTER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE};
  const int rc = call(handle, "HwlAvdc_GetBlueSwitchMode", &f);
  // The mode is passed on only if it is one the setter accepts, 0 to 2; otherwise *mode keeps the
  // caller's value.
  if (f.param1 <= 2) *mode = f.param1;
  *lock2unlock_ms = f.param2;
  *unlock2lock_ms = f.param3;
  *colour = f.param4;
  return rc;
}

int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE handle, uint32_t mode, uint32_t lock2unlock_ms, uint32_t unlock2lock_ms,
                              uint32_t colour) {
  debug(6, "HwlAvdc_SetBlueSwitchMode AvdcHandle %p, BSmode %d, %d, %d, color 0x%x\n", handle, static_cast<int>(mode),
        static_cast<int>(lock2unlock_ms), static_cast<int>(unlock2lock_ms), colour);
  // Only the mode is limited. The two delays and the colour go to the engine as given.
  if (mode > 2) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetBlueSwitchMode", vdec::HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, mode, lock2unlock_ms,
              unlock2lock_ms, colour);
}

// ---- SCART fast blanking and the low-power state ---------------------------------------------------

int HwlAvdc_GetScartFBThresh(HWL_HANDLE handle, uint32_t* active_fields, uint32_t* high_fields) {
  debug(6, "HwlAvdc_GetScartFBThresh AvdcHandle %p\n", handle);
  // The chip test comes before the pointer test, so on a chip without this feature even a null
  // pointer yields HWL_ERROR_NOT_SUPPORTED. The other fast-blanking calls keep the same order.
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  if (!active_fields || !high_fields) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_SCART_FB_THRESH};
  const int rc = call(handle, "HwlAvdc_GetScartFBThresh", &f);
  *active_fields = f.param1;
  *high_fields = f.param2;
  return rc;
}

int HwlAvdc_SetScartFBThresh(HWL_HANDLE handle, uint32_t active_fields, uint32_t high_fields) {
  debug(6, "HwlAvdc_SetScartFBThresh AvdcHandle %p, %d, %d\n", handle, static_cast<int>(active_fields),
        static_cast<int>(high_fields));
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  // Both field counts run from 0 to 15; 16 in either one refuses the call before a command is
  // sent.
  if (active_fields > 15 || high_fields > 15) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetScartFBThresh", vdec::HFW_VDEC_CMD_SET_SCART_FB_THRESH, active_fields, high_fields);
}

int HwlAvdc_GetScartFBMode(HWL_HANDLE handle, uint32_t* mode) {
  debug(6, "HwlAvdc_GetScartFBMode AvdcHandle %p\n", handle);
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  if (!mode) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_SCART_FB_MODE};
  const int rc = call(handle, "HwlAvdc_GetScartFBMode", &f);
  // *mode changes only on success, so a failed read leaves the caller's previous mode in place.
  if (rc == HWL_OK) *mode = f.param1;
  return rc;
}

int HwlAvdc_SetScartFBMode(HWL_HANDLE handle, uint32_t mode) {
  debug(6, "HwlAvdc_SetScartFBMode AvdcHandle %p, fbMode %d\n", handle, static_cast<int>(mode));
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  const int rc = call(handle, "HwlAvdc_SetScartFBMode", vdec::HFW_VDEC_CMD_SET_SCART_FB_MODE, mode);
  // Mode 1 takes a second command that sets the level to 0. It must follow the mode command, and
  // its result only reaches the log: the caller gets the mode command's result.
  if (mode == 1) call(handle, "HwlAvdc_SetScartFBMode", vdec::HFW_VDEC_CMD_SET_SCART_FB_LEVEL, 0);
  return rc;
}

int HwlAvdc_GetLowPowerState(HWL_HANDLE handle, uint32_t* state) {
  debug(6, "HwlAvdc_GetLowPowerState AvdcHandle %p\n", handle);
  if (!state) return HWL_ERROR_BAD_PARAMETER;
  // There is no command of its own for this: the state is derived from the same signal status word
  // that HwlAvdc_GetSignalStatus returns raw. A status of 0 becomes state 1 and a status of 1
  // becomes state 2.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS};
  const int rc = call(handle, "HwlAvdc_GetLowPowerState", &f);
  // Any other status has no matching state, so it is logged at level 3, *state stays untouched and
  // the command's own result is replaced.
  if (f.param1 > 1) {
    debug(3, "%s: Invalid VDEC status!\n", "HwlAvdc_GetLowPowerState");
    return kUnknownStatus;
  }
  *state = f.param1 == 0 ? 1 : 2;
  return rc;
}

// ---- Entries kept for older clients ---------------------------------------------------------------

int HwlAvdc_DownloadMicrocode(HWL_HANDLE, const void*, uint32_t) {
  // These retired entries leave their handle unnamed, so it is never checked: a closed or null
  // handle gets the same answer as an open one.
  return obsolete(5, "HwlAvdc_DownloadMicrocode() - obsolete API\n", kObsolete);
}
int HwlAvdc_SetHorizontalVideoScaler(HWL_HANDLE, uint32_t) {
  return obsolete(5, "HwlAvdc_SetHorizontalVideoScaler() -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_GetHorizontalVideoScaler(HWL_HANDLE, uint32_t*) {
  // The output pointer is ignored as well, so a client must not read it after this result.
  return obsolete(5, "HwlAvdc_GetHorizontalVideoScaler( ) -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_SetVerticalVideoScaler(HWL_HANDLE, uint32_t) {
  return obsolete(5, "HwlAvdc_SetVerticalVideoScaler() -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_GetVerticalVideoScaler(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetVerticalVideoScaler( ) -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_SetStreamFormat(HWL_HANDLE, uint32_t) {
  // Reports success although nothing is sent, so a client that checks the result carries on. The
  // matching getter does return HWL_ERROR_NOT_SUPPORTED.
  return obsolete(5, "HwlAvdc_SetStreamFormat() - no HW support!\n", HWL_OK);
}
int HwlAvdc_GetStreamFormat(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetStreamFormat() - no HW support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_Reset(HWL_HANDLE) { return obsolete(5, "HwlAvdc_Reset( ) -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED); }
int HwlAvdc_SetSharpness(HWL_HANDLE, uint32_t) { return obsolete(5, "HwlAvdc_SetSharpness() - obsolete\n", kObsolete); }
int HwlAvdc_GetSharpness(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetSharpness() - obsolete\n", kObsolete);
}
int HwlAvdc_GetHVPLL(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetHVPLL() -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_GetSignal2NoiseEx(HWL_HANDLE, uint32_t* value) {
  // Since this entry returns HWL_OK, a client will go on to use the value, so it gets a defined 0.
  // A null pointer is accepted and skipped.
  if (value) *value = 0;
  return obsolete(4, "HwlAvdc_GetSignal2NoiseEx( ) is obsolete in this chip\n", HWL_OK);
}
int HwlAvdc_SetVideoScramblingMode(HWL_HANDLE, uint32_t) {
  return obsolete(5, "HwlAvdc_SetVideoScramblingMode() -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_GetVideoScramblingMode(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetVideoScramblingMode() -> no hw support!\n", HWL_ERROR_NOT_SUPPORTED);
}
int HwlAvdc_SetTBCSkewPause(HWL_HANDLE, uint32_t) {
  return obsolete(5, "HwlAvdc_SetTBCSkewPause() - obsolete!\n", kObsolete);
}
int HwlAvdc_SetTintEx(HWL_HANDLE, uint32_t) { return obsolete(5, "HwlAvdc_SetTintEx() - obsolete!\n", kObsolete); }
int HwlAvdc_GetTintEx(HWL_HANDLE, uint32_t*) { return obsolete(5, "HwlAvdc_GetTintEx() - obsolete!\n", kObsolete); }
int HwlAvdc_SetExtendQuickSnapReset(HWL_HANDLE, uint32_t) {
  return obsolete(5, "HwlAvdc_SetExtendQuickSnapReset() - obsolete\n", kObsolete);
}
int HwlAvdc_GetExtendQuickSnapReset(HWL_HANDLE, uint32_t*) {
  return obsolete(5, "HwlAvdc_GetExtendQuickSnapReset() - obsolete\n", kObsolete);
}
int HwlAvdc_ExtMsg(HWL_HANDLE, void*, void*) { return obsolete(5, "HwlAvdc_ExtMsg() - obsolete\n", kObsolete); }

// ---- Picture controls and signal values ------------------------------------------------------------

namespace {

// A getter of one reply word: written also after a failure.
int get1(HWL_HANDLE handle, const char* name, uint32_t cmd, uint32_t* out, int null_result) {
  // Shared by getters that differ only in name, command and null-pointer code. The name reaches
  // both log lines, so it must be the public entry's name for the log to be of use.
  debug(6, "%s AvdcHandle %p\n", name, handle);
  // null_result keeps each entry's own code: a null pointer gives HWL_ERROR_BAD_PARAMETER from
  // HwlAvdc_GetTint but HWL_ERROR_NULL_POINTER from HwlAvdc_GetContrast.
  if (!out) return null_result;
  HfwVdecHostCmd f = {cmd};
  const int rc = call(handle, name, &f);
  *out = f.param1;
  return rc;
}

int set_picture(HWL_HANDLE handle, const char* name, uint32_t cmd, uint32_t value) {
  debug(6, "%s AvdcHandle %p, value %d\n", name, handle, static_cast<int>(value));
  // One range for tint, contrast, saturation and brightness: 255 passes, 256 is refused. A
  // negative number converted by the caller to uint32_t becomes huge and is refused too.
  if (value > 255) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, name, cmd, value);
}

int get_pair(HWL_HANDLE handle, const char* name, uint32_t cmd, int32_t* cr, int32_t* cb) {
  debug(6, "%s AvdcHandle %p\n", name, handle);
  if (!cr || !cb) return HWL_ERROR_BAD_PARAMETER;
  // The reply words are unsigned but hold signed values, so 0xFFFFFFFF comes out as -1. Cr is in
  // param1 and Cb in param2, for gains and offsets alike.
  HfwVdecHostCmd f = {cmd};
  const int rc = call(handle, name, &f);
  *cr = static_cast<int32_t>(f.param1);
  *cb = static_cast<int32_t>(f.param2);
  return rc;
}

int set_pair(HWL_HANDLE handle, const char* name, uint32_t cmd, int32_t cr, int32_t cb) {
  debug(6, "%s AvdcHandle %p, Cr %d, Cb %d\n", name, handle, cr, cb);
  // Signed values travel as their 32-bit pattern, -1 as 0xFFFFFFFF, which get_pair reverses. There
  // is no range check here.
  return call(handle, name, cmd, static_cast<uint32_t>(cr), static_cast<uint32_t>(cb));
}

// Accepts exactly one of the five lowest bits. 0, combinations such as 3, and 32 are all refused,
// so one call addresses one delay.
bool yc_selector(uint32_t s) { return s == 1 || s == 2 || s == 4 || s == 8 || s == 16; }

int set_vbi_start(HWL_HANDLE handle, const char* name, const uint32_t* start, int null_result) {
  debug(6, "%s AvdcHandle %p\n", name, handle);
  if (!start) return null_result;
  // Uses the VBI parameter command with the start value in the first word, where
  // HwlAvdc_SetVbiParam puts VbiLineMask. The other two words, GemStar flag and line offset, go
  // out as 0.
  return call(handle, name, vdec::HFW_VDEC_CMD_SET_VBI_PARAM, *start, 0, 0);
}

}  // namespace

int HwlAvdc_GetSignalStatus(HWL_HANDLE handle, uint32_t* status) {
  // Hands over the engine's status word unchanged; HwlAvdc_GetLowPowerState is the call that
  // interprets it.
  return get1(handle, "HwlAvdc_GetSignalStatus", vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, status, HWL_ERROR_BAD_PARAMETER);
}
int HwlAvdc_GetSignal2Noise(HWL_HANDLE handle, uint32_t* value) {
  return get1(handle, "HwlAvdc_GetSignal2Noise", vdec::HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE, value,
              HWL_ERROR_BAD_PARAMETER);
}
int HwlAvdc_GetTint(HWL_HANDLE handle, uint32_t* tint) {
  return get1(handle, "HwlAvdc_GetTint", vdec::HFW_VDEC_CMD_GET_TINT, tint, HWL_ERROR_BAD_PARAMETER);
}
int HwlAvdc_SetTint(HWL_HANDLE handle, uint32_t tint) {
  return set_picture(handle, "HwlAvdc_SetTint", vdec::HFW_VDEC_CMD_SET_TINT, tint);
}
int HwlAvdc_GetContrast(HWL_HANDLE handle, uint32_t* contrast) {
  return get1(handle, "HwlAvdc_GetContrast", vdec::HFW_VDEC_CMD_GET_CONTRAST, contrast, HWL_ERROR_NULL_POINTER);
}
int HwlAvdc_SetContrast(HWL_HANDLE handle, uint32_t contrast) {
  return set_picture(handle, "HwlAvdc_SetContrast", vdec::HFW_VDEC_CMD_SET_CONTRAST, contrast);
}
int HwlAvdc_GetSaturation(HWL_HANDLE handle, uint32_t* saturation) {
  return get1(handle, "HwlAvdc_GetSaturation", vdec::HFW_VDEC_CMD_GET_SATURATION, saturation, HWL_ERROR_BAD_PARAMETER);
}
int HwlAvdc_SetSaturation(HWL_HANDLE handle, uint32_t saturation) {
  return set_picture(handle, "HwlAvdc_SetSaturation", vdec::HFW_VDEC_CMD_SET_SATURATION, saturation);
}
int HwlAvdc_GetBrightness(HWL_HANDLE handle, uint32_t* brightness) {
  return get1(handle, "HwlAvdc_GetBrightness", vdec::HFW_VDEC_CMD_GET_BRIGHTNESS, brightness, HWL_ERROR_NULL_POINTER);
}
int HwlAvdc_SetBrightness(HWL_HANDLE handle, uint32_t brightness) {
  return set_picture(handle, "HwlAvdc_SetBrightness", vdec::HFW_VDEC_CMD_SET_BRIGHTNESS, brightness);
}
int HwlAvdc_GetCrCbGains(HWL_HANDLE handle, int32_t* cr, int32_t* cb) {
  return get_pair(handle, "HwlAvdc_GetCrCbGains", vdec::HFW_VDEC_CMD_GET_CRCB_GAINS, cr, cb);
}
int HwlAvdc_SetCrCbGains(HWL_HANDLE handle, int32_t cr, int32_t cb) {
  return set_pair(handle, "HwlAvdc_SetCrCbGains", vdec::HFW_VDEC_CMD_SET_CRCB_GAINS, cr, cb);
}
int HwlAvdc_GetCrCbOffsets(HWL_HANDLE handle, int32_t* cr, int32_t* cb) {
  return get_pair(handle, "HwlAvdc_GetCrCbOffsets", vdec::HFW_VDEC_CMD_GET_CRCB_OFFSETS, cr, cb);
}
int HwlAvdc_SetCrCbOffsets(HWL_HANDLE handle, int32_t cr, int32_t cb) {
  return set_pair(handle, "HwlAvdc_SetCrCbOffsets", vdec::HFW_VDEC_CMD_SET_CRCB_OFFSETS, cr, cb);
}

int HwlAvdc_GetIFCoeffs(HWL_HANDLE handle, HwlAvdcIfCoeffs* coeffs) {
  debug(6, "HwlAvdc_GetIFCoeffs AvdcHandle %p\n", handle);
  if (!coeffs) return HWL_ERROR_BAD_PARAMETER;
  // The three reply words are the coefficients in order. The setter takes them as separate
  // arguments instead of a structure, in the same order.
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_IF_COEFFS};
  const int rc = call(handle, "HwlAvdc_GetIFCoeffs", &f);
  *coeffs = {{f.param1, f.param2, f.param3}};
  return rc;
}

int HwlAvdc_SetIFCoeffs(HWL_HANDLE handle, uint32_t coeff1, uint32_t coeff2, uint32_t coeff3) {
  debug(6, "HwlAvdc_SetIFCoeffs AvdcHandle %p, %d, %d, %d\n", handle, static_cast<int>(coeff1),
        static_cast<int>(coeff2), static_cast<int>(coeff3));
  return call(handle, "HwlAvdc_SetIFCoeffs", vdec::HFW_VDEC_CMD_SET_IF_COEFFS, coeff1, coeff2, coeff3);
}

int HwlAvdc_GetYC_Delay(HWL_HANDLE handle, HwlAvdcYcDelay* delay) {
  debug(6, "HwlAvdc_GetYC_Delay AvdcHandle %p\n", handle);
  if (!delay) return HWL_ERROR_NULL_POINTER;
  // The selector is input even in this getter, so the caller must fill it in before the call. The
  // null check has to come first because this line already reads through the pointer.
  if (!yc_selector(delay->selector)) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f = {vdec::HFW_VDEC_CMD_GET_YC_DELAY, delay->selector};
  const int rc = call(handle, "HwlAvdc_GetYC_Delay", &f);
  // Only the delay member is overwritten; the selector stays, so the structure can be passed to
  // the setter afterwards.
  delay->delay = f.param2;
  return rc;
}

int HwlAvdc_SetYC_Delay(HWL_HANDLE handle, const HwlAvdcYcDelay* delay) {
  debug(6, "HwlAvdc_SetYC_Delay AvdcHandle %p\n", handle);
  if (!delay) return HWL_ERROR_NULL_POINTER;
  if (!yc_selector(delay->selector)) return HWL_ERROR_BAD_PARAMETER;
  return call(handle, "HwlAvdc_SetYC_Delay", vdec::HFW_VDEC_CMD_SET_YC_DELAY, delay->selector, delay->delay);
}

int HwlAvdc_GetVbiVertical(HWL_HANDLE handle, uint32_t*, uint32_t* start) {
  // The unnamed pointer is neither read nor written, so only start carries a result. It is the
  // first word of the VBI parameter reply, the same word that HwlAvdc_GetVbiHorizontal returns.
  return get1(handle, "HwlAvdc_GetVbiVertical", vdec::HFW_VDEC_CMD_GET_VBI_PARAM, start, HWL_ERROR_NULL_POINTER);
}
int HwlAvdc_SetVbiVertical(HWL_HANDLE handle, const uint32_t*, const uint32_t* start) {
  // The unnamed pointer is ignored and may be null. This call and HwlAvdc_SetVbiHorizontal send
  // the same command, so the later of the two decides the setting; they differ only in the logged
  // name and the null-pointer code.
  return set_vbi_start(handle, "HwlAvdc_SetVbiVertical", start, HWL_ERROR_NULL_POINTER);
}
int HwlAvdc_GetVbiHorizontal(HWL_HANDLE handle, uint32_t*, uint32_t* start) {
  return get1(handle, "HwlAvdc_GetVbiHorizontal", vdec::HFW_VDEC_CMD_GET_VBI_PARAM, start, HWL_ERROR_BAD_PARAMETER);
}
int HwlAvdc_SetVbiHorizontal(HWL_HANDLE handle, const uint32_t*, const uint32_t* start) {
  return set_vbi_start(handle, "HwlAvdc_SetVbiHorizontal", start, HWL_ERROR_BAD_PARAMETER);
}

// ---- The debug report --------------------------------------------------------------------------------

namespace {

// clang-format off
constexpr const char* kEventTimeNames[kAvdcEventTimes] = {
    "LockEventTime",          "UnlockEventTime",       "ChromaKillActiveEventTime", "ChromaKillInActiveEventTime",
    "InputSignalEventTime",   "StandardDetectedEventTime", "SnrHighEventTime",      "SnrLowEventTime",
    "ChanLock20msEventTime",  "ChanLock80msEventTime", "ScartFSChangeEventTime",    "ScartFBActiveEventTime",
    "ScartFBAlwaysHighEventTime"};
// clang-format on
constexpr int kReportedTimes = 10;  // lock ... channel lock 80 ms

// Takes uintptr_t so that integers and converted pointers share one helper. Only the low 32 bits
// are printed where unsigned is 32 bits wide: 0x7F0012345678 shows as 0x12345678.
void field(const char* record, const char* name, uintptr_t value) {
  debug(5, "DbgPrintInfo: %s->%s 0x%x\n", record, name, static_cast<unsigned>(value));
}
// Time stamps are 64 bits wide and need their own helper; PRIx64 supplies the right length
// modifier on each platform, so the full value is printed.
void time_field(const char* record, const char* name, uint64_t value) {
  debug(5, "DbgPrintInfo: %s->%s 0x%" PRIx64 "\n", record, name, value);
}

}  // namespace

// Prints from the handle outwards: the shared context, the decoder instance, the process context
// and the handle's own record. It sends no host command, so the handle does not get the command's
// validation; it is cast and read directly. The result is HWL_OK even when nothing is printed.
int DbgPrintInfo(HWL_HANDLE handle) {
  const auto* pi = static_cast<const AvdcProcessInstance*>(handle);
  // Each link is tested before the next is followed, because the code below reads through all of
  // them.
  if (!pi || !pi->pProcessContext || !pi->pProcessContext->avdcContext) return HWL_OK;
  const AvdcProcessContext* pc = pi->pProcessContext;
  const AvdcContext* ctx = pc->avdcContext;
  // An instance number outside the array falls back to instance 0, so the index stays within
  // bounds. The next line logs the number as stored, which shows when the fallback was used.
  const AvdcInstance* in = &ctx->instance[pi->HwInstance < kAvdcInstances ? pi->HwInstance : 0];
  // Turns data pointers into the integer type that field() takes.
  auto p = [](const void* ptr) { return reinterpret_cast<uintptr_t>(ptr); };

  debug(5, "DbgPrintInfo: HwInst %d\n\n", static_cast<int>(pi->HwInstance));
  debug(5, "DbgPrintInfo: pAvdcContext\n\n");
  // Four different counters are printed under the name RefCount: shared context, instance, process
  // context and handle. The record name in front tells them apart.
  field("pAvdcContext", "RefCount", ctx->RefCount);
  field("pAvdcContext", "MonitorThreadOwner", ctx->MonitorThreadOwner);
  debug(5, "\n");

  const char* I = "pAvdcInstance";
  debug(5, "DbgPrintInfo: pAvdcInstance\n\n");
  field(I, "RefCount", in->RefCount);
  field(I, "HwInstance", in->HwInstance);
  field(I, "ShareMode", in->ShareMode);
  field(I, "BusType", in->BusType);
  field(I, "DevAddr", in->DevAddr);
  field(I, "AddrMode", in->AddrMode);
  field(I, "I2cPort", in->I2cPort);
  field(I, "IsStreaming", in->IsStreaming);
  field(I, "Status", in->Status);
  field(I, "Type", in->Type);
  field(I, "CombBuffs", in->CombBuffs);
  field(I, "CombHandledByApplication", in->CombHandledByApplication);
  field(I, "Comb1MemChan", in->Comb1MemChan);
  field(I, "pComb1", p(in->pComb1));
  field(I, "pComb1offset", in->pComb1offset);
  field(I, "Comb2MemChan", in->Comb2MemChan);
  field(I, "pComb2", p(in->pComb2));
  field(I, "pComb2offset", in->pComb2offset);
  field(I, "Comb3MemChan", in->Comb3MemChan);
  field(I, "pComb3", p(in->pComb3));
  field(I, "pComb3offset", in->pComb3offset);
  // Prints the first ten times only, leaving out the three SCART ones at the end. The loop index
  // picks both name and stamp, so kEventTimeNames must stay in the order of EventTime: entry 0 is
  // the lock, entry 5 the detected standard.
  for (int i = 0; i < kReportedTimes; ++i) time_field(I, kEventTimeNames[i], in->EventTime[i]);
  field(I, "inputSource.connectorType", in->inputSource.connectorType);
  field(I, "inputSource.connectorNum", in->inputSource.connectorNum);
  field(I, "inputSource.videoStandard", in->inputSource.videoStandard);
  field(I, "motionDetect", in->motionDetect);
  // Only the first element of mdBuf is reported.
  field(I, "mdBuf[0].size", in->mdBuf[0].size);
  field(I, "mdBuf[0].align", in->mdBuf[0].align);
  field(I, "mdBuf[0].offs", in->mdBuf[0].offs);
  field(I, "mdBuf[0].alloctype", in->mdBuf[0].alloctype);
  field(I, "mdBuf[0].pBlock", p(in->mdBuf[0].pBlock));
  // The array order matches the arguments of HwlAvdc_SetNoiseReduction: coring, chroma, luma.
  field(I, "noiseReduction.LumaCoringHFN", in->noiseReduction[0]);
  field(I, "noiseReduction.AdptCcromaNR", in->noiseReduction[1]);
  field(I, "noiseReduction.AdptClumaNR", in->noiseReduction[2]);
  // Same order as the arguments of HwlAvdc_SetCombThreshold: adjacent lines, non-adjacent lines,
  // frame, motion.
  field(I, "combThreshold.AdjLnSimiliarity2D", in->combThreshold[0]);
  field(I, "combThreshold.NonAdjLnSimiliarity2D", in->combThreshold[1]);
  field(I, "combThreshold.AdjFrameSimilarity3D", in->combThreshold[2]);
  field(I, "combThreshold.MotionThreshold3D", in->combThreshold[3]);
  field(I, "combFilter", in->combFilter);
  field(I, "snrThreshold.Low", in->snrThresholdLow);
  field(I, "snrThreshold.High", in->snrThresholdHigh);
  field(I, "configOptions.flags", in->configFlags);
  field(I, "configOptions.autoGain", in->configAutoGain);
  field(I, "configOptions.sampleRate", in->configSampleRate);
  field(I, "configOptions.debugOut", in->configDebugOut);
  field(I, "vdecMode", in->vdecMode);
  field(I, "stateInfo", in->stateInfo);
  field(I, "memChan", in->memChan);
  field(I, "MemBuffCount", in->MemBuffCount);
  field(I, "IsConnected", in->IsConnected);
  field(I, "outputHandle", p(in->outputHandle));
  debug(5, "\n");

  const char* C = "pAvdcProcessContext";
  debug(5, "DbgPrintInfo: pAvdcProcessContext\n\n");
  field(C, "RefCount", pc->RefCount);
  field(C, "MutexHandle", pc->MutexHandle);
  field(C, "FwMutexID", pc->FwMutexID);
  field(C, "FwMutexName", pc->FwMutexName);
  field(C, "eventThrdID", pc->eventThrdID);
  field(C, "mutexThrdID", pc->mutexThrdID);
  field(C, "mutexThrdName", pc->mutexThrdName);
  field(C, "taskThrdID", p(pc->taskThrdID));
  field(C, "mThrdStatus", pc->mThrdStatus);
  field(C, "bMonitorActive", pc->bMonitorActive);
  // The shared context has a field of the same name, printed at the top of the report; this is the
  // process's own copy.
  field(C, "MonitorThreadOwner", pc->MonitorThreadOwner);
  debug(5, "\n");

  const char* H = "pAvdcProcessInstance";
  field(H, "RefCount", pi->RefCount);
  field(H, "Signature", pi->Signature);
  field(H, "HwInstance", pi->HwInstance);
  field(H, "InstMutexHandle", pi->InstMutexHandle);
  field(H, "CallbackFreq", pi->CallbackFreq);
  field(H, "taskCallbackThrdID", p(pi->taskCallbackThrdID));
  // A function pointer does not convert to const void* by itself, hence the explicit cast before
  // the helper.
  field(H, "cBack", p(reinterpret_cast<const void*>(pi->cBack)));
  field(H, "userContext", p(pi->userContext));
  field(H, "Events", pi->Events);
  // These are the stamps this handle has taken in, under the same names as the instance's times
  // above. Where the two differ for an event, the handle has not yet caught up with the latest
  // stamp.
  for (int i = 0; i < kReportedTimes; ++i) time_field(H, kEventTimeNames[i], pi->EventSnapshot[i]);
  return HWL_OK;
}
