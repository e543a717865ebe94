// The component/VGA front end's seven alignment coefficient sets: the two
// banks of the horizontal resampler (written through its strobe) and five
// smaller sets packed into register fields.
#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

namespace yprpb {

namespace {

// A strobe word carries the phase in bits 8 and up and a bank selector in the low bits. Phase 3 of
// set 1 is written with 3 * 256 + 5 = 0x305.
constexpr uint32_t kRegStrobe = 0x8B20;
// One phase is staged across these three registers, 30 + 28 + 21 bits for its ten taps.
constexpr uint32_t kRegData[3] = {0x8B24, 0x8B28, 0x8B2C};
// The bits of each data register that hold taps (the others are kept).
constexpr uint32_t kDataMask[3] = {Bits(0, 29), Bits(0, 27), Bits(0, 20)};
// 129 phases of ten taps, 1290 values.
constexpr uint32_t kResamplerValues = kResamplerPhases * kResamplerTaps;

// A bit field given by its lowest bit and its width; {0x8B98, 10, 7} covers bits 10 to 16.
struct CoefField {
  uint32_t reg;
  uint8_t lo;
  uint8_t width;
};

// The field of each value of sets 2 to 6, in value order.
// clang-format off
constexpr CoefField kSet2[] = {{0x8B5C, 0, 10}, {0x8B5C, 10, 10}, {0x8B5C, 20, 10}, {0x8B60, 0, 10},
                               {0x8B60, 10, 10}, {0x8B60, 20, 10}, {0x8B64, 0, 10}, {0x8B64, 10, 10}};
// clang-format on
// clang-format off
constexpr CoefField kSet3[] = {{0x8B68, 0, 10}, {0x8B68, 10, 10}, {0x8B68, 20, 10}, {0x8B6C, 0, 10},
                               {0x8B6C, 10, 10}, {0x8B6C, 20, 10}, {0x8B70, 0, 10}, {0x8B70, 10, 10}};
// clang-format on
// clang-format off
constexpr CoefField kSet4[] = {{0x8B84, 10, 10}, {0x8B84, 0, 10},  {0x8B80, 20, 10}, {0x8B80, 10, 10},
                               {0x8B80, 0, 10},  {0x8B7C, 20, 10}, {0x8B7C, 10, 10}, {0x8B7C, 0, 10},
                               {0x8B78, 20, 10}, {0x8B78, 10, 10}, {0x8B78, 0, 10},  {0x8B74, 20, 10},
                               {0x8B74, 10, 10}, {0x8B74, 0, 10}};
// clang-format on
// clang-format off
constexpr CoefField kSet5[] = {{0x8B98, 0, 10},  {0x8B94, 20, 10}, {0x8B94, 10, 10}, {0x8B94, 0, 10},
                               {0x8B90, 20, 10}, {0x8B90, 10, 10}, {0x8B90, 0, 10},  {0x8B8C, 20, 10},
                               {0x8B8C, 10, 10}, {0x8B8C, 0, 10},  {0x8B88, 20, 10}, {0x8B88, 10, 10},
                               {0x8B88, 0, 10},  {0x8B84, 20, 10}};
// clang-format on
// clang-format off
constexpr CoefField kSet6[] = {{0x8BA4, 16, 7}, {0x8BA4, 8, 7}, {0x8BA4, 0, 7},  {0x8BA0, 24, 7}, {0x8BA0, 16, 7},
                               {0x8BA0, 8, 7},  {0x8BA0, 0, 7}, {0x8B9C, 24, 7}, {0x8B9C, 16, 7}, {0x8B9C, 8, 7},
                               {0x8B9C, 0, 7},  {0x8B98, 24, 7}, {0x8B98, 17, 7}, {0x8B98, 10, 7}};
// clang-format on

struct FieldSet {
  // The sets share registers: 0x8B84 holds fields of sets 4 and 5, and 0x8B98 fields of sets 5 and
  // 6. Loading one set must therefore leave the rest of each register alone.
  const CoefField* fields;
  uint32_t count;
};
// Indexed by type - 2. Each count must equal the length of its table, since the loops below rely
// on it.
constexpr FieldSet kFieldSets[5] = {{kSet2, 8}, {kSet3, 8}, {kSet4, 14}, {kSet5, 14}, {kSet6, 14}};

// Set 0 is written with selector 1 and read with 2; set 1 uses 5 and 6.
uint32_t BankSelector(uint32_t type, bool read) { return (type == 0 ? 1 : 5) + (read ? 1 : 0); }

}  // namespace

// A count of 0 marks an unknown set, and the entry points below rely on it to reject one.
uint32_t AlignCoefCount(uint32_t type) {
  if (type <= 1) return kResamplerValues;
  if (type <= 6) return kFieldSets[type - 2].count;
  return 0;
}

// The type must be at most 6 and values must hold AlignCoefCount(type) entries; neither is checked
// here, and a larger type would index past kFieldSets.
void WriteAlignCoef(uint32_t type, const uint16_t* values) {
  if (type <= 1) {
    const uint32_t selector = BankSelector(type, false);
    for (uint32_t p = 0; p < kResamplerPhases; ++p) {
      int16_t taps[kResamplerTaps];
      for (uint32_t i = 0; i < kResamplerTaps; ++i) taps[i] = static_cast<int16_t>(values[p * kResamplerTaps + i]);
      uint32_t words[3];
      PackPhase(taps, words);
      // The packed word is OR-ed in without a mask, so PackPhase must not set bits outside
      // kDataMask.
      for (int w = 0; w < 3; ++w) Write(kRegData[w], (Read(kRegData[w]) & ~kDataMask[w]) | words[w]);
      // The strobe names the phase that takes the staged words, so all three data registers have
      // to be loaded first.
      Write(kRegStrobe, p * 256 + selector);
      Write(kRegStrobe, 0);
    }
    return;
  }
  const FieldSet& set = kFieldSets[type - 2];
  for (uint32_t i = 0; i < set.count; ++i) {
    const CoefField& f = set.fields[i];
    // WriteField takes an inclusive top bit, hence the - 1: lo 10 and width 10 give bits 10 to 19.
    WriteField(f.reg, f.lo, f.lo + f.width - 1, values[i]);
  }
}

void ReadAlignCoef(uint32_t type, uint16_t* values) {
  if (type <= 1) {
    const uint32_t selector = BankSelector(type, true);
    for (uint32_t p = 0; p < kResamplerPhases; ++p) {
      // Reading reverses the order: the strobe selects the phase before the data registers are
      // read.
      Write(kRegStrobe, p * 256 + selector);
      uint32_t words[3];
      for (int w = 0; w < 3; ++w) words[w] = Read(kRegData[w]);
      int16_t taps[kResamplerTaps];
      UnpackPhase(words, taps);
      // Negative taps come back as 16-bit two's complement, so -52 is returned as 0xFFCC.
      for (uint32_t i = 0; i < kResamplerTaps; ++i) values[p * kResamplerTaps + i] = static_cast<uint16_t>(taps[i]);
    }
    return;
  }
  const FieldSet& set = kFieldSets[type - 2];
  for (uint32_t i = 0; i < set.count; ++i) {
    const CoefField& f = set.fields[i];
    values[i] = static_cast<uint16_t>(ReadField(f.reg, f.lo, f.lo + f.width - 1));
  }
}

}  // namespace yprpb

using namespace yprpb;

// The context is only tested for null. The count must match the set exactly, so a refused call
// writes no register.
uint32_t HfwYprpb_SetAlignCoef(vdec::HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count) {
  if (!context || !values) return HFW_YPRPB_ERR_NULL;
  // The test for 0 is needed on its own: set 7 with a count of 0 would pass the comparison and
  // reach kFieldSets[5].
  if (AlignCoefCount(set) == 0 || count != AlignCoefCount(set)) return HFW_YPRPB_ERR_REFUSED;
  WriteAlignCoef(set, values);
  return HFW_YPRPB_OK;
}

uint32_t HfwYprpb_GetAlignCoef(vdec::HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count) {
  if (!context || !values) return HFW_YPRPB_ERR_NULL;
  if (AlignCoefCount(set) == 0 || count != AlignCoefCount(set)) return HFW_YPRPB_ERR_REFUSED;
  ReadAlignCoef(set, values);
  return HFW_YPRPB_OK;
}
