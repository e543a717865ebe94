// The numbered deinterlace and noise-reduction parameters of a unit: the
// advanced index map, the override set and the HKD mode, the scene-change
// range rule, the global-motion adaptation, and every block's defaults.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"

// Fills and edits the numbered parameter blocks of a unit's working record. DeintRecordInit lays
// down the defaults, SetNRParam collects values in an override set, and SetNR_HKD_MODE later
// copies part of that set into NrParam. DeintAdvancedWord gives index-based callers a pointer
// straight into a block. GlobalMotionAdaptiveDEISettings rewrites some SERA words from a motion
// table. The curve mirrors, Still_NR, the SD noise block and the global-motion state are shared by
// the units, so work on one unit's record can change what another sees.
int32_t NR_PARAM_CURVE_MIN_STATIC;
int32_t NR_PARAM_CURVE_STEP_STATIC;
int32_t NR_PARAM_CURVE_UV_MIN_STATIC;
int32_t NR_PARAM_CURVE_UV_STEP_STATIC;
int32_t Still_NR[12];
NmTuningSDBlock g_nm_sd;
uint32_t g_deint_scdvalue;

// Indexed by the user parameter: user 6 is NR 10, user 8 is NR 8 and user 9 is NR 67.
const uint32_t lutNRParam2DeintParam[NR_USER_PARAMS] = {4,  65, 5,  66, 6,  7,  10, 11, 8,  67, 9, 12,
                                                        28, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83};

namespace {

// Override word k receives parameter kOverride[k].n, less kOverride[k].offset.
struct OverrideWord {
  uint32_t n;
  int32_t offset;
};
// clang-format off
constexpr OverrideWord kOverride[NR_OVERRIDE_WORDS] = {
    {45, 0},  {49, 0},   {3, 0},    {50, 0},   {68, 0},   {8, 0},    {67, 0},   {4, 0},   {65, 0},  {5, 0},
    {66, 0},  {9, 0},    {6, 0},    {7, 0},    {28, 0},   {12, 0},   {10, 0},   {11, 0},  {74, 32}, {75, 32},
    {76, 32}, {77, 32},  {78, 255}, {79, 255}, {80, 255}, {81, 255}, {82, 255}, {83, 255},
};
// clang-format on

int32_t* mirror_of(uint32_t n) {
  // Only the four curve parameters have a mirror; callers must test for null unless they pass one
  // of these.
  switch (n) {
    case nrp::CURVE_MIN: return &NR_PARAM_CURVE_MIN_STATIC;
    case nrp::CURVE_STEP: return &NR_PARAM_CURVE_STEP_STATIC;
    case nrp::UV_MIN: return &NR_PARAM_CURVE_UV_MIN_STATIC;
    case nrp::UV_STEP: return &NR_PARAM_CURVE_UV_STEP_STATIC;
    default: return nullptr;
  }
}

// The global-motion adaptation's device-wide state.
struct GlobalMotionState {
  // Zero until the first call with a usable table, which seeds the hold counters and the switch
  // row.
  uint32_t started;
  uint32_t state;    // 0 idle, 1 going down, 2 going up
  uint32_t current;  // the row in effect
  uint32_t looked_up;
  // Taken from the table once, at that first call, and kept until DeintParamsInit clears the
  // state.
  uint32_t switch_row;
};
GlobalMotionState g_global_motion;

}  // namespace

// Clearing the state also clears the started flag, so the next global-motion call reads its switch
// row afresh.
void DeintParamsInit() {
  g_global_motion = {};
  MotionNrModeControlInit();
}

// ---- The override set and the mode and scene-change rules ----------------------------------

int32_t GetNRParam(const DeintOpRecord* record, uint32_t n) { return n < DEINT_NR_WORDS ? record->NrParam[n] : 0; }

// Writes the override set and perhaps a mirror, never the record: NrParam keeps its value until
// SetNR_HKD_MODE applies the word. A parameter without an override word is ignored and still
// answers 0.
uint32_t SetNRParam(DeintOpRecord*, int32_t n, int32_t value, int32_t* override_set) {
  if (n == -1) {
    for (uint32_t k = 0; k < NR_OVERRIDE_WORDS; ++k) override_set[k] = -1;
    return 0;
  }
  for (uint32_t k = 0; k < NR_OVERRIDE_WORDS; ++k) {
    if (static_cast<int32_t>(kOverride[k].n) != n) continue;
    // Parameter 78 set to 300 is stored as 300 - 255 = 45 in word 22. The subtraction is unsigned
    // because a very negative value would otherwise overflow a signed int.
    override_set[k] = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(kOverride[k].offset));
    if (int32_t* m = mirror_of(static_cast<uint32_t>(n))) *m = value;
    return 0;
  }
  return 0;
}

// Copies stored words as they are, which works because words 2 to 17 all have offset 0. Words from
// 18 on hold reduced values and are not copied here.
void SetNR_HKD_MODE(DeintOpRecord* record, int32_t mode, const int32_t* override_set) {
  if (mode != NR_HKD_MODE) return;
  for (uint32_t k = 2; k <= 17; ++k) {
    // Words 3 and 4 (parameters 50 and 68) stay out of NrParam even when set; -1 marks a word
    // nobody has set.
    if (k == 3 || k == 4 || override_set[k] == -1) continue;
    const uint32_t n = kOverride[k].n;
    record->NrParam[n] = override_set[k];
    // Words 5 to 8 are parameters 8, 67, 4 and 65, exactly those with a mirror, so the pointer is
    // not null. Widening this range would break that.
    if (k >= 5 && k <= 8) *mirror_of(n) = override_set[k];
  }
}

// Stores the value if the parameter belongs to the scene-change group, then mends the range
// whatever the parameter was. Only equal ends are mended: with maximum 500, setting the minimum to
// 500 raises the maximum to 501, which is also the answer.
int32_t SetNR_BY_SCD(DeintOpRecord* record, uint32_t n, int32_t value) {
  int32_t* p = record->NrParam;
  if (n >= nrp::SCD_MODE && n <= nrp::SCD_MAX) p[n] = value;
  const int32_t max = p[nrp::SCD_MAX], min = p[nrp::SCD_MIN];
  if (max != min) return n == nrp::SCD_MAX ? min : 1023;
  // At 1023 the maximum cannot rise, so the minimum drops to 1022 instead. INT32_MAX takes the
  // same way because adding one would overflow.
  if (max == 1023 || max == INT32_MAX) {
    p[nrp::SCD_MIN] = max - 1;
    return max - 1;
  }
  p[nrp::SCD_MAX] = max + 1;
  return max + 1;
}

// Hands out the shared Still_NR array, not a copy, after putting its state word and the unit's own
// still states back to zero.
int32_t* InitNoMotionNROverride(tag_HKD_DEVICE_INFO*, DeintOpRecord* record) {
  record->StillState[0] = record->StillState[1] = 0;
  Still_NR[6] = 0;
  return Still_NR;
}

// ---- The advanced index map ------------------------------------------------------------------

int32_t* DeintAdvancedWord(DeintOpRecord* r, uint32_t i) {
  // The tests run in ascending order of the block bases, and each relies on the earlier ones
  // having failed; the subtraction would wrap if they were reordered.
  if (i < DEINT_IDX_EGAD) return &r->Sera[i];
  if (i < DEINT_IDX_EGAD + DEINT_EGAD_WORDS) return &r->Egad.Param[i - DEINT_IDX_EGAD];
  if (i < DEINT_IDX_NR) return nullptr;  // 74 and 75
  if (i < DEINT_IDX_HDMFD) return &r->NrParam[i - DEINT_IDX_NR];
  if (i < DEINT_IDX_NM_SD) return &r->Hdmfd[i - DEINT_IDX_HDMFD];
  // The SD block belongs to the device, so this index reaches the same word whichever record is
  // passed.
  if (i < DEINT_IDX_NM_HD) return &g_nm_sd.Tuning[i - DEINT_IDX_NM_SD];
  if (i < DEINT_ADVANCED_INDICES) {
    // The HD range covers two arrays in a row: the tuning words, then the algorithm's input. Index
    // 330 is word 85 of the range and, past 51 tuning words, lands on NmInput[34].
    const uint32_t w = i - DEINT_IDX_NM_HD;
    return w < NM_HD_TUNING_WORDS ? &r->NmTuningHD.Tuning[w] : &r->NmTuningHD.NmInput[w - NM_HD_TUNING_WORDS];
  }
  return nullptr;
}

// ---- Global motion -------------------------------------------------------------------------

void GlobalMotionAdaptiveDEISettings(tag_HKD_DEVICE_INFO*, DeintOpRecord* record, OvlhkiOverlayState* state) {
  // The unit's table: a count byte (its word), then rows of five words
  // {level, A, B, C, D}; the word after the first row names the switch row.
  if (!state) return;
  uint8_t* table = state->MotionDeintTable;
  constexpr uint32_t kMaxRows = (DEINT_LUT_BYTES - 4) / 20;
  uint32_t count = table[0];
  if (count == 0) return;
  // The count byte can say up to 255, so it is cut to the rows that fit behind the leading word.
  if (count > kMaxRows) count = kMaxRows;
  auto row = [&](uint32_t r, uint32_t w) -> int32_t* { return reinterpret_cast<int32_t*>(table + 4 + 20 * r + 4 * w); };
  int32_t* sera = record->Sera;
  GlobalMotionState& g = g_global_motion;
  if (!g.started) {
    g.started = 1;
    g.state = 0;
    g.current = 0;
    sera[49] = 20;
    sera[50] = 8;
    g.switch_row = count > 1 ? static_cast<uint32_t>(*row(1, 0)) : 0;
    // A negative level turns into a huge unsigned number above and is brought down to the last row
    // here as well.
    if (g.switch_row >= count) g.switch_row = count - 1;
  }
  // Twice the parameter, or 2 when it is zero. Doubling in 64 bits and clamping keeps extreme
  // words from overflowing.
  auto hold = [](int32_t v) {
    return v ? static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{v}, INT32_MIN, INT32_MAX)) : 2;
  };
  const int32_t down_hold = hold(sera[51]);
  const int32_t up_hold = hold(sera[52]);
  const int32_t gm = static_cast<int32_t>(record->GlobalMotion);
  uint32_t looked = 0;
  if (count == 1 || gm < *row(0, 0)) {
    looked = 0;
  } else if (gm > *row(count - 1, 0)) {
    looked = count - 1;
  } else {
    // Levels are expected in ascending order. An exact level wins; otherwise the row before the
    // first greater one is taken, so with levels 0, 1 and 50 a motion of 20 gives row 1.
    looked = count - 1;
    for (uint32_t r = 0; r < count; ++r) {
      if (*row(r, 0) == gm) {
        looked = r;
        break;
      }
      if (*row(r, 0) > gm) {
        looked = r ? r - 1 : 0;
        break;
      }
    }
  }
  const bool above = looked >= g.switch_row;
  const bool current_above = g.current >= g.switch_row;
  // Movement on one side of the switch row takes effect at once. Crossing it starts a countdown,
  // and falling back before the end cancels it with the old row still in effect. A hold of 2 loads
  // the counter on the crossing call, drops it to 1 on the next and changes row on the third.
  switch (g.state) {
    case 0:
      if (above && !current_above) {
        g.state = 2;
        sera[50] = up_hold;
      } else if (!above && current_above) {
        g.state = 1;
        sera[49] = down_hold;
      } else {
        g.current = looked;
      }
      break;
    case 1:
      if (above) {
        g.state = 0;
      } else if (sera[49] <= 1) {
        sera[49] = 0;
        g.current = looked;
        g.state = 0;
      } else {
        --sera[49];
      }
      break;
    default:
      if (!above) {
        g.state = 0;
      } else if (sera[50] <= 1) {
        sera[50] = 0;
        g.current = looked;
        g.state = 0;
      } else {
        --sera[50];
      }
      break;
  }
  g.looked_up = looked;
  // Rows below the switch row are not used individually: they all take row 0's values.
  const uint32_t use = g.current >= g.switch_row ? g.current : 0;
  int32_t* v = row(use, 1);
  constexpr int32_t kCap[4] = {255, 64, 120, 120};
  for (uint32_t k = 0; k < 4; ++k) {
    // The cap is written into the unit's table itself, so later calls find the reduced value
    // there.
    if (v[k] > kCap[k]) v[k] = kCap[k];
  }
  sera[44] = v[0];
  sera[29] = v[1];
  // Division follows the cap: a C of 80 gives 10, and a D of 160 becomes 120 and gives 15.
  sera[45] = v[2] / 8;
  sera[46] = v[3] / 8;
}

// ---- Defaults ----------------------------------------------------------------------------------

uint32_t InitSERATuningParms(int32_t* s) {
  s[29] = 32;
  s[30] = 1;
  for (uint32_t i = 31; i <= 37; ++i) s[i] = 0;
  s[39] = 1;
  s[40] = 0;
  s[41] = 3;
  s[42] = 4;
  s[43] = 1;
  s[44] = 25;
  s[45] = 0;
  s[46] = 0;
  s[47] = 2;
  s[48] = 2;
  s[49] = s[50] = 0;
  s[55] = 0;
  return 25;
}

uint32_t InitNRTuningParms(int32_t* nr) {
  // clang-format off
  constexpr int32_t kDefaults[DEINT_NR_WORDS] = {
      2564, 16, 50, 1,  16, 32, 0,  24, 17, 0,  0,  90, 0,  0,  0,  0,  0,  0,  6,  255, 0,
      0,    0,  6,  0,  0,  2,  2,  25, -1, 60, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,
      81,   8,  0,  3,  8,  2,  8,  3,  0,  7,  5,  4,  32, 50, 6,  32, 0,  10, 85, 10,  85,
      0,    0,  16, 32, 17, 0,  0,  0,  1023, 0, 1023, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // clang-format on
  std::memcpy(nr, kDefaults, sizeof kDefaults);
  // The mirrors must agree with words 4, 65, 8 and 67 of the table above. They are shared, so
  // initialising one unit resets them for the others too.
  NR_PARAM_CURVE_MIN_STATIC = NR_PARAM_CURVE_UV_MIN_STATIC = 16;
  NR_PARAM_CURVE_STEP_STATIC = NR_PARAM_CURVE_UV_STEP_STATIC = 17;
  return 5;
}

uint32_t InitHDMFDTuningParams(int32_t* h) {
  std::memset(h, 0, 4 * DEINT_HDMFD_WORDS);
  for (uint32_t w : {5u, 8u, 11u, 13u, 15u, 17u, 18u, 19u, 31u}) h[w] = 1;
  h[23] = h[24] = 2;
  h[25] = 25;
  for (uint32_t w : {26u, 27u, 28u, 29u}) h[w] = 3;
  return 25;
}

namespace {

// The tuning words 0-26 both noise-measurement blocks share; words 19-23
// and 25, 26 come from the input just set.
void common_tuning(int32_t* t, const int32_t* in) {
  // Covers words 0 to 18; the rest are read from the input, which must therefore be filled before
  // this runs.
  constexpr int32_t kFixed[19] = {0, 5, 95, 5, 95, 32, 255, 0, 255, 14, 16, 4, 1, 0, 255, 0, 255, 5, 0};
  std::memcpy(t, kFixed, sizeof kFixed);
  t[19] = in[30];
  t[20] = in[29];
  t[21] = in[9];
  t[22] = in[28];
  t[23] = in[23];
  t[24] = 1;
  t[25] = in[14];
  t[26] = in[15];
}

// A percentage in hundredths of a percent (saturated: the tuning tool
// writes any word).
int32_t hundredths(int32_t percent) {
  const int64_t v = int64_t{percent} * 100;
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Tuning words 1-26 into the input words they drive.
void common_update(const int32_t* t, int32_t* in) {
  // The four percentages do not map in sequence: tuning words 1, 2, 3, 4 drive input words 2, 4,
  // 3, 5. A tuning word of 5 becomes 500.
  in[2] = hundredths(t[1]);
  in[4] = hundredths(t[2]);
  in[3] = hundredths(t[3]);
  in[5] = hundredths(t[4]);
  in[10] = t[5];
  in[11] = t[6];
  in[18] = t[7];
  in[19] = t[8];
  in[17] = t[9];
  in[22] = t[10];
  in[21] = t[11];
  in[8] = t[12];
  in[12] = t[13];
  in[13] = t[14];
  in[30] = t[19];
  in[29] = t[20];
  in[9] = t[21];
  in[28] = t[22];
  in[23] = t[23];
  in[6] = t[24];
  in[14] = t[25];
  in[15] = t[26];
}

}  // namespace

// The order matters: the algorithm fills the input, the tuning words copy from it, and the update
// then writes the fixed defaults back into the input.
uint32_t InitHDNMTuningParams(NmTuningHDBlock* b) {
  SharedAlg_NMInitInput(b->NmInput, 0, 1);
  int32_t* t = b->Tuning;
  const int32_t* in = b->NmInput;
  common_tuning(t, in);
  t[27] = 1;
  t[28] = 0;
  t[29] = in[1];
  t[30] = in[24];
  t[31] = in[25];
  t[32] = in[26];
  t[33] = in[27];
  t[34] = in[16];
  for (uint32_t w = 35; w <= 42; ++w) t[w] = 0;
  t[43] = in[39];
  t[44] = 0;
  t[45] = 0;
  t[46] = 20;
  t[47] = 100;
  t[48] = 2;
  t[49] = 0;
  t[50] = 0;
  UpdateHDNMTuningParams(b);
  return 100;
}

// Run this after changing tuning words, since the input keeps its old values until then. Input
// words driven from here lose any value written to them directly.
void UpdateHDNMTuningParams(NmTuningHDBlock* b) {
  const int32_t* t = b->Tuning;
  int32_t* in = b->NmInput;
  common_update(t, in);
  in[0] = t[28];
  in[1] = t[29];
  in[24] = t[30];
  in[25] = t[31];
  in[26] = t[32];
  in[27] = t[33];
  in[16] = t[34];
  in[39] = t[43];
  in[7] = 0;
}

// Same sequence as the HD block, but on the device's one SD block, whose measurement state is
// cleared too. Initialising any unit therefore restarts it.
uint32_t InitNMTuningParams(tag_HKD_DEVICE_INFO* info) {
  NmTuningSDBlock& b = g_nm_sd;
  SharedAlg_NMInitInput(b.NmInput, 0, 0);
  std::memset(b.NmState, 0, sizeof b.NmState);
  int32_t* t = b.Tuning;
  const int32_t* in = b.NmInput;
  common_tuning(t, in);
  constexpr int32_t kRegisters[5] = {0x40EB0010, 0x029E0032, 0x01AE0032, 0x00FF0000, 775};
  std::memcpy(&t[29], kRegisters, sizeof kRegisters);
  t[34] = 1;
  t[35] = 0;
  t[36] = in[1];
  t[37] = in[24];
  t[38] = in[25];
  t[39] = in[26];
  t[40] = in[27];
  t[41] = in[16];
  for (uint32_t w = 42; w <= 46; ++w) t[w] = 0;
  t[47] = in[34];
  t[48] = in[35];
  t[49] = in[36];
  t[50] = in[37];
  t[51] = in[38];
  t[52] = in[40];
  UpdateNMTuningParams(info);
  return 0;
}

void UpdateNMTuningParams(tag_HKD_DEVICE_INFO*) {
  const int32_t* t = g_nm_sd.Tuning;
  int32_t* in = g_nm_sd.NmInput;
  common_update(t, in);
  in[0] = t[35];
  in[1] = t[36];
  in[24] = t[37];
  in[25] = t[38];
  in[26] = t[39];
  in[27] = t[40];
  in[16] = t[41];
  in[34] = t[47];
  in[35] = t[48];
  in[36] = t[49];
  in[37] = t[50];
  in[38] = t[51];
  in[40] = t[52];
  in[7] = 0;
}

// Besides the record, this resets the shared curve mirrors, the still state word and the SD noise
// block, so it is not confined to the unit being started.
void DeintRecordInit(tag_HKD_DEVICE_INFO* info, DeintOpRecord* r, OvlhkiOverlayState* state) {
  r->State = state;
  InitSERATuningParms(r->Sera);
  InitNRTuningParms(r->NrParam);
  InitNoMotionNROverride(info, r);
  InitNMTuningParams(info);
  InitHDMFDTuningParams(r->Hdmfd);
  InitHDNMTuningParams(&r->NmTuningHD);
  ovlhki_egad_reset(&r->Egad);
  std::memset(&r->NmSoft, 0, sizeof r->NmSoft);
  r->ScdReset = r->ScdProportional = r->ScdHold = 0;
}
