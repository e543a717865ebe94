// The tuning module "disp" (id 9): gamma tables and the output dither
// (dtt_disp.h).
#include "tvapp/tuning/dtt_disp.h"

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

// Serves the tool's display opcodes. DttDisp_Handler passes a request with kTable to the core, and
// g_table gives the function for each opcode. The gamma opcodes build a table or exponents in
// locals and hand them to HwlDisp_SetGammaLUT. The dither opcode converts between the tool's seven
// values and a Dither, in either direction. DttDisp_Init has to run first, since it fills g_table
// and registers the module.
DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kDttDispOpcodes];
DttModule g_module = {kDttDispId, "disp", kDttSlotCount, g_slots, DttDisp_Handler, DttDisp_Open, DttDisp_Close};
const DttOpcodeTable kTable = {
    kDttDispId, " Wrong Command for DISP module \n", " Not Supported Opcode for DISP module \n", false, kDttDispOpcodes,
    g_table};

constexpr uint32_t kEntries = kDispGammaEntries;
constexpr uint32_t kTypeComputed = 1;
constexpr uint32_t kTypeUser = 6;

// The dither's settings as the display takes them.
struct Dither {
  // A set starts from these values and overrides only what the tool's choice changes; the input
  // depth stays 10 throughout.
  uint32_t dither_enable = 1;
  uint32_t dithering_mode = 0;
  DispDitherRequest noise = {1, 0, 0, 0, 0, 0};
  uint32_t dvi_in_bits = 10;
  uint32_t dvi_out_bits = 8;
};

void trace(const char* title, const Dither& d) {
  DTT_DebugPrint("%s", title);
  DTT_DebugPrint("dither_enable = %d\n", static_cast<int>(d.dither_enable));
  DTT_DebugPrint("dithering_mode = %d\n", static_cast<int>(d.dithering_mode));
  DTT_DebugPrint("dvi_in_bits = %d\n", static_cast<int>(d.dvi_in_bits));
  DTT_DebugPrint("dvi_out_bits = %d\n\n", static_cast<int>(d.dvi_out_bits));
  DTT_DebugPrint("NoiseDither_Enable = %d\n", static_cast<int>(d.noise.random_enable));
  DTT_DebugPrint("Load_Seed = %d\n", static_cast<int>(d.noise.fixed_seed));
  DTT_DebugPrint("Display_Seed = %d\n", static_cast<int>(d.noise.seed));
  DTT_DebugPrint("Bit30_LFSR_Enable = %d\n", static_cast<int>(d.noise.long_seed));
  DTT_DebugPrint("TFDF_Enable = %d\n", static_cast<int>(d.noise.distribution));
  DTT_DebugPrint("Noise_Width = %d\n\n", static_cast<int>(d.noise.random_bits));
}

// The tool's seven values checked in the order 0, 1, 3, 4, 5, 6: the first
// out of range, else -1.
int first_refused(const int32_t* v) {
  // Index 2, the seed, has no row because every 32-bit value is accepted. With values {7, 9, ...}
  // only the 7 is reported.
  static constexpr struct {
    int index;
    int32_t most;
  } kChecks[] = {{0, 6}, {1, 1}, {3, 1}, {4, 4}, {5, 1}, {6, 1}};
  for (const auto& c : kChecks) {
    if (v[c.index] < 0 || v[c.index] > c.most) return c.index;
  }
  return -1;
}

const char* refusal_text(int index) {
  switch (index) {
    case 0: return " Not Supported Value (%d) for LVDS_DVO_POSITIONAL_DITHER_SEL \n";
    case 1: return " Not Supported Value (%d) for LVDS_DVO_DITHER_INPUT_TRUNCATION \n";
    case 3: return " Not Supported Value (%d) for LVDS_DVO_RANDOM_DITHER_BITS \n";
    case 4: return " Not Supported Value (%d) for LVDS_DVO_RANDOM_DITHER_SEL \n";
    case 5: return " Not Supported Value (%d) for LVDS_DVO_RANDOM_DITHER_LFSR_BITS \n";
    // Index 6 is the one left: first_refused returns just the indices in its list.
    default: return " Not Supported Value (%d) for LVDS_DVO_RANDOM_DITHER_DISTRIBUTION_SEL \n";
  }
}

int32_t set_dither(DttParamRequest* r) {
  const int32_t* v = r->values;
  // The check comes before the display call, so a refused request leaves the registers as they
  // were.
  const int refused = first_refused(v);
  if (refused >= 0) {
    DTT_ErrorPrint(refusal_text(refused), static_cast<int>(v[refused]));
    return kDttNotSupported;
  }
  Dither d;
  uint32_t mode = 0;
  // Odd choices give 8 bits out and even ones 6, with mode (v[0] - 1) / 2: 3 is mode 1 at 8 bits,
  // 6 is mode 2 at 6 bits. The default can only be 6 after the range check.
  switch (v[0]) {
    case 0: d.dither_enable = 0; break;
    case 1: d.dvi_out_bits = 8, mode = 0; break;
    case 2: d.dvi_out_bits = 6, mode = 0; break;
    case 3: d.dvi_out_bits = 8, mode = 1; break;
    case 4: d.dvi_out_bits = 6, mode = 1; break;
    case 5: d.dvi_out_bits = 8, mode = 2; break;
    default: d.dvi_out_bits = 6, mode = 2; break;
  }
  // Truncation forces mode 0 but keeps the output depth, so v[0] = 3 with v[1] = 1 becomes mode 0
  // at 8 bits.
  d.dithering_mode = v[1] == 0 ? mode : 0;
  // Stored before the switch on v[4], which puts the seed back to 0 for choices 1 and 3; choice 2
  // is the one that runs the noise on the tool's seed.
  d.noise.seed = static_cast<uint32_t>(v[2]);
  d.noise.random_bits = static_cast<uint32_t>(v[3]);
  switch (v[4]) {
    case 0: d.noise.random_enable = 0; break;
    case 1:
      d.noise.fixed_seed = 0;
      d.noise.seed = 0;
      break;
    case 2: d.noise.fixed_seed = 0; break;
    default:
      d.noise.fixed_seed = 1;
      d.noise.seed = 0;
      break;
  }
  d.noise.long_seed = static_cast<uint32_t>(v[5]);
  d.noise.distribution = static_cast<uint32_t>(v[6]);
  trace("HwlDisp_SetDVIDither\n", d);
  return HwlDisp_SetDVIDither(r->handle, d.dither_enable, d.dithering_mode, &d.noise, d.dvi_in_bits, d.dvi_out_bits);
}

int32_t get_dither(DttParamRequest* r) {
  Dither d;
  // Zeros replace the set's defaults, so fields the display does not fill read as dither and noise
  // off.
  d = Dither{0, 0, {0, 0, 0, 0, 0, 0}, 0, 0};
  const int result =
      HwlDisp_GetDVIDither(r->handle, &d.dither_enable, &d.dithering_mode, &d.noise, &d.dvi_in_bits, &d.dvi_out_bits);
  int32_t* v = r->values;
  v[0] = 0;
  // The inverse of the set's switch: mode 1 at 6 bits gives 2 * 1 + 2 = 4. A combination the tool
  // has no number for reads as 0, the same as off.
  if (d.dither_enable && d.dvi_in_bits == 10 && d.dithering_mode <= 2 && (d.dvi_out_bits == 8 || d.dvi_out_bits == 6)) {
    v[0] = static_cast<int32_t>(2 * d.dithering_mode + (d.dvi_out_bits == 8 ? 1 : 2));
  }
  // Truncation cannot be read back, as the set folded it into mode 0: a set of 3 with truncation
  // returns as v[0] = 1, v[1] = 0.
  v[1] = 0;
  // A seed of 0 is reported as 1. With a fixed seed the value comes from the LFSR length, not from
  // the seed field.
  if (d.noise.fixed_seed == 0) {
    v[2] = static_cast<int32_t>(d.noise.seed != 0 ? d.noise.seed : 1);
  } else {
    v[2] = d.noise.long_seed == 1 ? 0x2AAAAAAA : 0x2AAAAA;
  }
  v[3] = d.noise.random_bits == 1 ? 1 : 0;
  if (d.noise.random_enable == 0) {
    v[4] = 0;
  } else if (d.noise.fixed_seed == 0) {
    // A non-zero seed reads as 2 even if it came from choice 3, once the display has cleared its
    // load bit.
    v[4] = d.noise.seed != 0 ? 2 : 1;
  } else if (d.noise.seed == 0) {
    v[4] = 3;
  }
  v[5] = d.noise.long_seed == 1 ? 1 : 0;
  v[6] = d.noise.distribution == 1 ? 1 : 0;
  trace("HwlDisp_GetDVIDither\n", d);
  // The values are filled in even when the query failed, so the caller has to look at the result
  // first.
  return result;
}

}  // namespace

int32_t Disp_Gamma_SetParameter(DttParamRequest* r, int32_t opcode) {
  // Blocks in the display's order: blue, green, red.
  DttHeapBlock<uint16_t> table(3 * kEntries);
  if (!table) return HWL_ERROR_OUT_OF_RESOURCE;
  uint16_t* t = table.get();
  // Opcodes 3 and 5 to 8 pass this zeroed table along and select the curve by type, with or
  // without exponents.
  for (uint32_t i = 0; i < 3 * kEntries; ++i) t[i] = 0;
  const int32_t* v = r->values;
  uint32_t type = kTypeUser;
  double gamma_b = 0, gamma_g = 0, gamma_r = 0;
  switch (opcode) {
    case 2:
      DTT_DebugPrint("=============== GLUT ====================\n");
      for (uint32_t k = 0; k < kEntries; ++k) {
        // Red sits in the tool's first block and the display's third: v[1000] lands in t[2 *
        // kEntries + 1000]. The loop reads 3 * kEntries values, so the request must carry that
        // many; each keeps its low 16 bits.
        t[k] = static_cast<uint16_t>(v[2 * kEntries + k]);
        t[kEntries + k] = static_cast<uint16_t>(v[kEntries + k]);
        t[2 * kEntries + k] = static_cast<uint16_t>(v[k]);
        DTT_DebugPrint("%d    %d    %d\n", static_cast<int>(static_cast<int16_t>(v[k])),
                       static_cast<int>(static_cast<int16_t>(v[kEntries + k])),
                       static_cast<int>(static_cast<int16_t>(v[2 * kEntries + k])));
      }
      break;
    case 3:
      type = kTypeComputed;
      // 22000 becomes an exponent of 2.2.
      gamma_r = static_cast<double>(v[0]) / 10000.0;
      gamma_g = static_cast<double>(v[1]) / 10000.0;
      gamma_b = static_cast<double>(v[2]) / 10000.0;
      break;
    case 4:
      for (uint32_t k = 0; k < kEntries; ++k) {
        t[k] = static_cast<uint16_t>(v[2]);
        t[kEntries + k] = static_cast<uint16_t>(v[1]);
        t[2 * kEntries + k] = static_cast<uint16_t>(v[0]);
      }
      break;
    // Reached by 5 to 8 alone, because DttDisp_Init registers this function for 2 to 8 and the
    // cases above take 2 to 4.
    default: type = static_cast<uint32_t>(opcode) - 3; break;  // 5 to 8: presets 2 to 5
  }
  DTT_CallText(
      "result = HwlDisp_SetGammaLUT(hHandle, Type, &gammaLUT, HWL_DISP_GAMMA_REGULAR_ALFA_BLENDER, gamma_b, gamma_g, "
      "gamma_r)");
  // The exponents go in blue, green, red order like the blocks, and are 0 for every type but the
  // computed one.
  const int result =
      HwlDisp_SetGammaLUT(r->handle, type, t, HWL_DISP_GAMMA_REGULAR_ALFA_BLENDER, gamma_b, gamma_g, gamma_r);
  if (result != 0)
    DTT_ErrorPrint("HwlDisp_SetGammaLUT() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), __LINE__);
  return result;
}

int32_t Disp_DviDither_SetParameter(DttParamRequest* r, int32_t) {
  return r->direction == kDttSet ? set_dither(r) : get_dither(r);
}

int32_t DttDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlDisp_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  // Only the low 32 bits of the handle are printed, and they are printed whether or not the open
  // succeeded.
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Disp Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttDisp_Close(HWL_HANDLE handle) { return HwlDisp_Close(handle); }

// A request carrying another module's id comes back as kDttWrongModule.
int32_t DttDisp_Handler(DttParamRequest* request) { return DTT_HandleValuesRequest(kTable, request); }

void DttDisp_Init() {
  // The entries are filled between the reset and the registration, so the core receives a complete
  // table. An opcode left without an entry, such as 1, is answered with kDttNotSupported.
  DTT_ResetModule(&g_module, g_table, kDttDispOpcodes);
  for (int32_t op = 2; op <= 8; ++op) g_table[op] = Disp_Gamma_SetParameter;
  g_table[79] = Disp_DviDither_SetParameter;
  DTT_RegisterModule(kDttDispId, &g_module);
}
