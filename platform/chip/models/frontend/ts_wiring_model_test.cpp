// The wire from the demodulator to the transport-stream input in real time: its watcher sleeps until what the wire
// follows changes (the path register, the demodulator's lock when its acquisition delay ends) and starts and stops
// the port's feeder then.
#include "platform/chip/models/frontend/ts_wiring_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"

namespace {

using namespace chip::demod;

std::atomic<int> g_plays{0};
std::atomic<int> g_stops{0};
bool record_play(int, const char*) {
  ++g_plays;
  return true;
}
void record_stop(int) { ++g_stops; }

class TsWiring : public chipmodeltest::ChipModelTest {
 protected:
  void SetUp() override {
    ChipModelTest::SetUp();
    g_plays = 0;
    g_stops = 0;
    chip::ts_wiring::set_feeder({record_play, record_stop});
  }
  static void put(uint32_t address, uint8_t value) { chip::reg_write(kPortReg, kWriteByte | address << 8 | value); }
  // Posts a service with its arguments and releases it; answers its completion status.
  static uint8_t post(uint32_t service, std::vector<uint8_t> args) {
    for (size_t i = 0; i < args.size(); ++i) put(kRegArguments + static_cast<uint32_t>(i), args[i]);
    put(kRegService, static_cast<uint8_t>(0x80 | service));
    const uint8_t status = peek(kRegStatus);
    put(kRegStatus, 0);
    return status;
  }
  // The demodulator's microcode started and its tuner set to 57 MHz (RF channel 2).
  static void start_and_tune() {
    std::vector<uint8_t> program(256);
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7 + 3);
    put(kRegProcessor, 0x40);
    for (size_t i = 0; i < program.size(); ++i) put(static_cast<uint32_t>(i), program[i]);
    put(kRegProcessor, 0x00);
    const uint16_t crc = program_crc(program.data(), static_cast<uint32_t>(program.size()));
    const uint32_t n = static_cast<uint32_t>(program.size());
    ASSERT_EQ(post(60, {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), static_cast<uint8_t>(crc >> 8),
                        static_cast<uint8_t>(crc)}),
              0x80);
    ASSERT_EQ(post(2, {0x05, 0xC0, 0x0C, 0xA0, 0xC2, 0x11}), 0x80);
  }
};

TEST_F(TsWiring, InRealTimeTheWatcherSleepsUntilThePathOrTheLockChanges) {
  chip::rf::RfSource s{};
  s.frequency_hz = 57000000;
  s.format = 2;  // 8-VSB
  std::strcpy(s.ts_file, "/streams/a.ts");
  ASSERT_EQ(chip::rf::add_source(s), 0);
  chip::ts_wiring::watch();
  const auto asleep_until = [] { return chip::ts_wiring::watcher_asleep_until(); };
  ASSERT_TRUE(vyrtest::wait_until([&] { return asleep_until() == UINT64_MAX; }, "the watcher asleep until woken"));

  start_and_tune();
  chip::reg_write(chip::ts_wiring::kPathRegister, 0);  // the path to the TS input opens
  ASSERT_TRUE(vyrtest::wait_until([&] { return asleep_until() == UINT64_MAX; }, "asleep: nothing to lock on yet"));
  const uint32_t looks = chip::ts_wiring::looks();
  const uint64_t enabled_from = pc::now_ns();
  put(kRegEnable, 0x80);
  const uint64_t enabled_by = pc::now_ns();
  // The lock comes when the acquisition delay ends: the watcher sleeps until then, not by a period.
  const uint64_t lock_at = lock_due_ns();
  ASSERT_NE(lock_at, UINT64_MAX);
  EXPECT_GE(lock_at, enabled_from + kAcquisitionNs);
  EXPECT_LE(lock_at, enabled_by + kAcquisitionNs);
  EXPECT_TRUE(vyrtest::wait_until(
      [&] {
        const uint64_t t = asleep_until();
        return chip::ts_wiring::feeding() || (t != UINT64_MAX && t >= lock_at);
      },
      "the watcher asleep until the lock comes"));
  ASSERT_TRUE(vyrtest::wait_until([] { return chip::ts_wiring::feeding(); }, "the feeder started at the lock"));
  EXPECT_GE(pc::now_ns(), lock_at);
  EXPECT_EQ(g_plays.load(), 1);
  EXPECT_EQ(chip::ts_wiring::looks() - looks, 2u) << "a look at the enable, then one at the lock's moment";
  EXPECT_TRUE(vyrtest::wait_until([&] { return asleep_until() == UINT64_MAX; }, "asleep again, until woken"));

  chip::reg_write(chip::ts_wiring::kPathRegister, 1);  // closed
  ASSERT_TRUE(vyrtest::wait_until([] { return !chip::ts_wiring::feeding(); }, "the feeder stopped"));
  EXPECT_EQ(g_stops.load(), 1);
}

}  // namespace
