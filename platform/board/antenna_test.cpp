// The board's antenna: the sources a board is powered on with are the RF
// environment's from power-on, and in real time the wire from the
// demodulator to the transport input is watched while it carries them.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"

namespace {

// The braces zero every field that is not set below. snprintf ends the path with a zero byte and
// cuts one longer than ts_file, so no length of file name can overrun the array.
chip::rf::RfSource source(uint32_t hz, const char* file) {
  chip::rf::RfSource s{};
  s.frequency_hz = hz;
  s.format = 2;
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s", file);
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  return s;
}

// Each test gets a board root of its own. TearDown also runs after a failed ASSERT, and it powers
// the board off before it deletes the folder the board was running in.
class Antenna : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the finished name over the X's, so the template has to be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/vyr-antenna-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    board::power_off();
    std::filesystem::remove_all(root_);
  }
  // The options only borrow root_'s characters. root_ is a member and is not changed after SetUp,
  // so the pointer holds for as long as the board is on.
  int power_on(const chip::rf::RfSource* antenna, int count) {
    board::Options o;
    o.root = root_.c_str();
    o.kernel_log_echo = false;
    o.antenna = antenna;
    o.antenna_count = count;
    return board::power_on(o);
  }
  std::string root_;
};

TEST_F(Antenna, ItsSourcesAreTheRfEnvironmentFromPowerOnAndTheWireIsWatched) {
  const chip::rf::RfSource on_air[] = {source(57000000, "/streams/a.ts"), source(473000000, "/streams/b.ts")};
  ASSERT_EQ(power_on(on_air, 2), 0);
  ASSERT_EQ(chip::rf::source_count(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const chip::rf::RfSource* s = chip::rf::source(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frequency_hz, on_air[i].frequency_hz);
    EXPECT_EQ(s->format, 2u);
    EXPECT_STREQ(s->ts_file, on_air[i].ts_file);
    EXPECT_EQ(s->snr_tenths_db, 300u);
    EXPECT_EQ(s->agc, 0x4000);
  }
  EXPECT_TRUE(chip::ts_wiring::watched()) << "the clock runs in real time: a thread looks at the wire";
  board::power_off();
  EXPECT_FALSE(chip::ts_wiring::watched()) << "the watcher ends with the chip";

  // The next power-on without an antenna: nothing on the air, nothing watched.
  ASSERT_EQ(power_on(nullptr, 0), 0);
  // The two sources of the first power-on must not carry over into this one.
  EXPECT_EQ(chip::rf::source_count(), 0u);
  EXPECT_FALSE(chip::ts_wiring::watched());
}

TEST_F(Antenna, MoreSourcesThanTheEnvironmentHoldsAreRefusedBeforePowerOn) {
  chip::rf::RfSource many[chip::rf::kMaxSources + 1];
  // The <= fills all kMaxSources + 1 elements, spaced 6 MHz apart (57, 63, 69 MHz and so on) so
  // that no two sources share a frequency.
  for (uint32_t i = 0; i <= chip::rf::kMaxSources; ++i) many[i] = source(57000000 + 6000000 * i, "");
  EXPECT_EQ(power_on(many, static_cast<int>(chip::rf::kMaxSources) + 1), -EINVAL);
  EXPECT_FALSE(board::powered());
  EXPECT_EQ(power_on(nullptr, 1), -EINVAL) << "a count without its sources";
  EXPECT_FALSE(board::powered());
  // The same array with one source fewer marks the exact limit, and shows that the two refusals
  // did not keep the board from powering on.
  ASSERT_EQ(power_on(many, static_cast<int>(chip::rf::kMaxSources)), 0) << "a full environment is fine";
  EXPECT_EQ(chip::rf::source_count(), chip::rf::kMaxSources);
}

}  // namespace
