// The TD1636F's tuning script: the demodulator settings that depend on this
// tuner. Register writes of the sections of events 200 to 600, firmware
// register lists 12 to 34 and parameter block 3; addresses in hexadecimal,
// values in decimal.
//
// The register values of the analogue sections (events 500 and 600) are
// the tuner maker's calibration data, which this build does not have: the
// sections write the right registers in the right order, each with a
// placeholder, the register's low address byte, so that every write can be
// told from the power-on zeros (docs/PLACEHOLDERS.md).
#include <array>

#include "tvapp/chiplib/frontend/hal/hal_td1636.h"

namespace {

constexpr int32_t kEnd = -100;

// The placeholder of a calibration value.
constexpr int32_t calibration_placeholder(int32_t address) { return address & 0xFF; }

struct Builder {
  std::array<int32_t, 512> words{};
  uint32_t count = 0;

  constexpr void word(int32_t w) { words[count++] = w; }
  constexpr void pair(int32_t address, int32_t value) {
    word(address);
    word(value);
  }
  // Every register of [first, last], each with its calibration placeholder.
  constexpr void range(int32_t first, int32_t last) {
    for (int32_t a = first; a <= last; ++a) pair(a, calibration_placeholder(a));
  }
  constexpr void event200_list29() {
    pair(0xF102, 96), pair(0xF117, 7), pair(0xF108, 34), pair(0xF115, 51), pair(0xF106, 53), pair(0xF10D, 21),
        pair(0xF103, 4);
  }
  constexpr void list30() { pair(0xF115, 0), pair(0xF106, 0), pair(0xF10D, 0), pair(0xF103, 0); }
  constexpr void qam_section() {
    pair(0xF101, 0), pair(0xF100, 0), pair(0xF102, 96), pair(0xF117, 7), pair(0xF11C, 0), pair(0xF11D, 0);
    pair(0xF106, 0), pair(0xF10D, 0), pair(0xF103, 0), pair(0xF101, 4);
  }
};

constexpr Builder build() {
  Builder b;
  // 8-VSB.
  b.word(-200);
  b.pair(0xF101, 0), b.pair(0xF100, 0), b.pair(0xF117, 7), b.pair(0xF106, 0), b.pair(0xF10D, 0);
  b.pair(0xF103, 0), b.pair(0xF11C, 0), b.pair(0xF11D, 0), b.pair(0xF102, 96), b.pair(0xF101, 4);
  for (int32_t list : {-12, -13, -14}) {
    b.word(list);
    b.pair(0xF102, 96);
  }
  b.word(-29), b.event200_list29();
  b.word(-30), b.list30();
  // 64-QAM.
  b.word(-300), b.qam_section();
  b.word(-15), b.pair(0xF102, 96);
  b.word(-31), b.event200_list29();
  b.word(-32), b.list30();
  // 256-QAM.
  b.word(-400), b.qam_section();
  b.word(-16), b.pair(0xF102, 96);
  b.word(-33), b.event200_list29();
  b.word(-34), b.list30();
  // Parameter block 3 and the emptied lists.
  b.word(-3);
  for (int32_t w : {1, 50, 24, 106, 24, 106, 24, 106, 24, 106}) b.word(w);
  for (int32_t list : {-21, -20, -27, -28}) b.word(list);
  // Analogue formats 7 to 10: 112 register writes.
  b.word(-500);
  b.range(0xF0B2, 0xF0B5), b.range(0xF179, 0xF17A), b.range(0xF154, 0xF176), b.range(0xFB33, 0xFB34);
  b.range(0xB610, 0xB64F), b.range(0xF177, 0xF178), b.range(0xFB31, 0xFB31);
  b.pair(0xF101, 4), b.pair(0xFB39, 240);
  // Analogue formats 11 to 27: 47 register writes.
  b.word(-600);
  b.range(0xF0B2, 0xF0B5), b.range(0xF179, 0xF17A), b.range(0xF154, 0xF178), b.range(0xFB33, 0xFB34);
  b.range(0xFB31, 0xFB31);
  b.pair(0xF101, 4);
  b.word(kEnd);
  return b;
}

constexpr Builder kBuilt = build();

template <size_t N>
constexpr std::array<int32_t, N> trimmed() {
  std::array<int32_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = kBuilt.words[i];
  return out;
}

constexpr auto kScript = trimmed<kBuilt.count>();
static_assert(kScript.back() == kEnd, "the script ends with the end word");

}  // namespace

const int32_t* const TD1636_AGC_SCRIPT = kScript.data();
const uint32_t kTd1636AgcScriptWords = kBuilt.count;
