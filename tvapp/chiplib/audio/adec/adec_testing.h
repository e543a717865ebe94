// Test board of the sound demodulator engine: the host board with the core
// services started on the manual clock, the chip's firmware block in
// process memory with the engine's record at its place, and the sound block
// model's write log read back as register writes, with the coefficient
// loads folded into one entry each.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/sound_model.h"
#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_fir.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/clock/clock.h"

namespace adectest {

// A register write, or a whole coefficient load: FIR1 loads are offset
// kFir1Load with the value the table's index (kAdecFir1Tables when the
// coefficients are no table's), FIR2 loads kFir2Load with the cut-off in kHz
// (0 for the set-up filter, 999 for coefficients of no table).
struct Write {
  uint32_t offset;
  uint32_t value;
  bool operator==(const Write& o) const { return offset == o.offset && value == o.value; }
};
inline constexpr uint32_t kFir1Load = 0xF1;
inline constexpr uint32_t kFir2Load = 0xF2;
inline constexpr uint32_t kFir2SetupFilter = 0;
inline constexpr uint32_t kNoTable = 999;

inline void PrintTo(const Write& w, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "{0x%X, 0x%X}", w.offset, w.value);
  *os << text;
}

// Which FIR1 table 64 coefficients are (the engine writes them sign-extended).
inline uint32_t fir1_table_of(const std::vector<uint32_t>& c) {
  for (uint32_t t = 0; t < kAdecFir1Tables; ++t) {
    const int16_t* table = Adec_Fir1Coefficients(t);
    bool same = true;
    for (uint32_t i = 0; i < kAdecFir1Taps && same; ++i)
      same = c[i] == static_cast<uint32_t>(static_cast<int32_t>(table[i]));
    if (same) return t;
  }
  return kAdecFir1Tables;
}

inline uint32_t fir2_table_of(const std::vector<uint32_t>& words) {
  auto matches = [&](const int16_t* table) {
    for (uint32_t i = 0; i < kAdecFir2Taps; ++i)
      if (words[i] != (0x800000u | i << 16 | static_cast<uint16_t>(table[i]))) return false;
    return true;
  };
  if (matches(kAdecFir2Setup)) return kFir2SetupFilter;
  for (uint32_t k = kAdecFir2MinKhz; k <= kAdecFir2MaxKhz; ++k)
    if (matches(Adec_Fir2Coefficients(k))) return k;
  return kNoTable;
}

// The model's log since the last clear, FIR1 loads of 64 pairs (data, then
// control 0x40 | i with the index running 0 to 63) and FIR2 loads of 128
// port writes folded. Writes of the reset register are left out unless
// asked for.
inline std::vector<Write> logged_writes(bool with_reset = false) {
  std::vector<Write> raw;
  for (uint32_t i = 0; i < chip::sound::write_count(); ++i) {
    const chip::sound::WriteRecord* r = chip::sound::write(i);
    if (!r) break;
    if (r->offset == chip::sound::kResetReg && !with_reset) continue;
    raw.push_back({r->offset, r->value});
  }
  std::vector<Write> out;
  for (size_t i = 0; i < raw.size();) {
    if (raw[i].offset == chip::sound::kFir1Data && i + 128 <= raw.size()) {
      std::vector<uint32_t> c;
      bool load = true;
      for (uint32_t k = 0; k < 64 && load; ++k) {
        const Write& data = raw[i + 2 * k];
        const Write& control = raw[i + 2 * k + 1];
        load = data.offset == chip::sound::kFir1Data && control.offset == chip::sound::kFir1Control &&
               (control.value & 0x7F) == (0x40u | k);
        c.push_back(raw[i + 2 * k].value);
      }
      if (load) {
        out.push_back({kFir1Load, fir1_table_of(c)});
        i += 128;
        continue;
      }
    }
    if (raw[i].offset == chip::sound::kFir2Port && (raw[i].value & 0x800000) && i + 128 <= raw.size()) {
      std::vector<uint32_t> w;
      bool load = true;
      for (uint32_t k = 0; k < 128 && load; ++k) {
        load = raw[i + k].offset == chip::sound::kFir2Port && ((raw[i + k].value >> 16) & 0xFF) == (0x80u | k);
        w.push_back(raw[i + k].value);
      }
      if (load) {
        out.push_back({kFir2Load, fir2_table_of(w)});
        i += 128;
        continue;
      }
    }
    out.push_back(raw[i]);
    ++i;
  }
  return out;
}

class AdecBoard : public coretest::CoreBoard {
 protected:
  void SetUp() override {
    coretest::BoardOptions o;
    o.manual_clock = true;
    start(o);
    block_ = std::make_unique<HWLFIRMWARE>();
    std::memset(block_.get(), 0, sizeof(HWLFIRMWARE));
    chip::sound::clear_writes();
  }
  void TearDown() override {
    chip::sound::hold_reset_ack(0);
    CoreBoard::TearDown();
  }
  AdecEngine* engine() { return &block_->adec; }
  // An initialised record, the log cleared.
  AdecEngine* initialised() {
    EXPECT_EQ(Adec_Init(engine()), kAdecOk);
    chip::sound::clear_writes();
    return engine();
  }
  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static void set_reg(uint32_t offset, uint32_t value) { chip::reg_poke(offset, value); }

  std::unique_ptr<HWLFIRMWARE> block_;
};

// Runs `f` with the standard output captured and answers what it printed.
template <typename F>
std::string stdout_of(F&& f) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The engine as its host drives it: host commands and monitor steps 10 ms
// apart on the manual clock. The engine-wide state starts as at program
// start, and the engine's 1 us sleeps are counted, not slept.
class AdecHost : public AdecBoard {
 protected:
  void SetUp() override {
    AdecBoard::SetUp();
    g_adecWide = AdecEngineWide{0, 0x40048050};
    g_adecBtscDetect = {};
    g_adecBtscAcq = {};
    g_adecA2k = {};
    sleeps_ = 0;
    VyrCore_HostSetSleeper([](uint32_t) { ++sleeps_; });
    context_ = AdecEngineContext{0, 0x14884, 0, engine()};
  }
  void TearDown() override {
    VyrCore_HostSetSleeper(nullptr);
    AdecBoard::TearDown();
  }
  // A command's result; its reply words in `reply` when given.
  int command(uint32_t id, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
              AadcHostCommand* reply = nullptr) {
    AadcHostCommand c = {id, {p0, p1, p2, p3}};
    int rc = 0;
    out_ += stdout_of([&] { rc = Adec_HostCommand(&context_, &c); });
    if (reply) *reply = c;
    return rc;
  }
  // One monitor step 10 ms after the last.
  int step() {
    pc::advance(10000000);
    int rc = 0;
    out_ += stdout_of([&] { rc = Adec_Monitor(&context_, 0); });
    return rc;
  }
  // An opened engine with the standard selected and started at 48 kHz.
  void start(uint32_t standard, uint32_t source = 1) {
    ASSERT_EQ(command(0), kAdecOk);
    ASSERT_EQ(command(3, source, 0), kAdecOk);
    ASSERT_EQ(command(5, standard), kAdecOk);
    ASSERT_EQ(command(9, 4), kAdecOk);
    ASSERT_EQ(command(11), kAdecOk);
    chip::sound::clear_writes();
  }
  // How often the model logged a write of `value` to `offset`.
  static uint32_t writes_of(uint32_t offset, uint32_t value) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < chip::sound::write_count(); ++i) {
      const chip::sound::WriteRecord* r = chip::sound::write(i);
      if (r && r->offset == offset && r->value == value) ++n;
    }
    return n;
  }

  static inline uint32_t sleeps_ = 0;
  AdecEngineContext context_{};
  std::string out_;
};

}  // namespace adectest
