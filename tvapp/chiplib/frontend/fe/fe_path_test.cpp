// The digital path end to end on the host board: an 8-VSB source at
// 57 MHz carrying the test stream, tuned by board control's sequence; the
// demodulator's TS output reaches port B once it locks, and the
// demultiplexer's set-up delivers the sections and PES bytes the goldens
// list. Losing the source stops the packets; a frequency without a source
// never locks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/rf_model.h"
#include "platform/chip/models/tsp_packet_model.h"
#include "platform/chip/models/ts_wiring_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/golden_files.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/frontend/fe/fe_path_testing.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

// The firmware time stamp moves 30 us per read, so that the filters' busy
// waits end without the manual clock moving.
namespace {
uint64_t g_stamp = 0;
}
VYR_STANDIN(uint64_t, FwHkdReadTimestamp, (HwlProcessContext*)) { return g_stamp += 810; }

namespace {

constexpr uint32_t kHz57 = 57000000;
constexpr uint64_t kMs = 1000000;

std::string data(const char* name) { return std::string(VYR_DATA_DIR) + "/ts/" + name; }

// Sleeps move the manual clock: the status thread's 10 ms periods carry
// the stream's time.
void clock_sleeper(uint32_t us) {
  pc::advance(static_cast<uint64_t>(us) * 1000u);
  std::this_thread::sleep_for(std::chrono::microseconds(20));
}

template <typename F>
bool eventually(F condition, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class FePath : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o = manual_clock();
    o.tspf_microcode = VYR_TSPF_MICROCODE;
    ASSERT_NO_FATAL_FAILURE(power_on(o, clock_sleeper));
    std::string why;
    ASSERT_EQ(rig_.open(&why), 0) << why;
  }
  void TearDown() override {
    if (!m_) return;
    rig_.close();
    chip::tsp_packet::stop();
    end_board();
  }
  static void add_source(uint32_t hz) {
    chip::rf::RfSource s = {};
    s.frequency_hz = hz;
    s.format = 2;
    std::snprintf(s.ts_file, sizeof s.ts_file, "%s", data("atsc-av-psip.ts").c_str());
    s.snr_tenths_db = 300;
    s.agc = 0x4000;
    ASSERT_GE(chip::rf::add_source(s), 0);
  }

  fepath::Rig rig_;
};

// The goldens of the tables the set-up filters, by PID << 8 | table id.
std::map<uint32_t, std::vector<std::string>> section_goldens() {
  std::map<uint32_t, std::vector<std::string>> out;
  for (const goldens::SectionLine& l : goldens::section_lines(data("atsc-av-psip.sections.tsv"))) {
    const uint32_t key = l.pid << 8 | l.table_id;
    if (key == 0x000000 || key == 0x1FFBC7 || key == 0x1FFBC8 || key == 0x1FFBCD) out[key].push_back(l.sha256);
  }
  return out;
}

TEST_F(FePath, ATunedChannelDeliversItsSectionsAndPesBytes) {
  add_source(kHz57);
  const uint64_t before = pc::now_ns();
  std::string why;
  ASSERT_EQ(rig_.tune(57000, &why), 0) << why;
  ASSERT_TRUE(rig_.wait_events(2, 30));
  EXPECT_EQ(rig_.events(), (std::vector<uint32_t>{8, 4})) << "no lock at the first poll, then the lock once";
  EXPECT_TRUE(chip::ts_wiring::feeding());

  // The stream plays in its own time, which the status thread's periods carry.
  ASSERT_TRUE(eventually([] {
    return chip::tsp_packet::packet_count(chip::tsp_packet::kPortB) != 0 &&
           chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) ==
               chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
  })) << chip::tsp_packet::packets_played(chip::tsp_packet::kPortB);
  EXPECT_GT(pc::now_ns() - before, 3000 * kMs) << "never faster than its PCRs";
  const auto golden = section_goldens();
  size_t expected = 0;
  for (const auto& [key, list] : golden) expected += list.size();
  ASSERT_TRUE(eventually([&] { return rig_.section_count() >= expected; }, 10))
      << rig_.section_count() << " of " << expected;
  EXPECT_EQ(rig_.section_errors(), 0u);
  const fepath::Sections got = rig_.sections();
  for (const auto& [key, shas] : golden) {
    const auto it = got.find(key);
    ASSERT_NE(it, got.end()) << std::hex << key;
    ASSERT_EQ(it->second.size(), shas.size()) << std::hex << key;
    EXPECT_EQ(goldens::sha256_all(it->second), shas) << std::hex << key;
  }

  const goldens::PesLines pes = goldens::pes_lines(data("atsc-av-psip.pes.tsv"));
  EXPECT_EQ(pes.payloads.size(), 2u);
  for (const goldens::PesLines::Payload& p : pes.payloads) {
    const std::vector<uint8_t> got_bytes = fepath::Rig::drain(p.pid == 0x31 ? rig_.video() : rig_.audio());
    EXPECT_EQ(got_bytes.size(), p.bytes) << p.pid;
    EXPECT_EQ(goldens::sha256_of(got_bytes), p.sha256) << p.pid;
  }

  // The source goes: one loss, the feeder stops; it comes back: one lock.
  chip::rf::clear_sources();
  ASSERT_TRUE(rig_.wait_events(3, 30));
  EXPECT_EQ(rig_.events().back(), 8u);
  EXPECT_FALSE(chip::tsp_packet::playing(chip::tsp_packet::kPortB));
  add_source(kHz57);
  ASSERT_TRUE(rig_.wait_events(4, 30));
  EXPECT_EQ(rig_.events(), (std::vector<uint32_t>{8, 4, 8, 4}));
}

TEST_F(FePath, AFrequencyWithoutASourceNeverLocks) {
  add_source(kHz57);
  std::string why;
  ASSERT_EQ(rig_.tune(63000, &why), 0) << why;
  const uint64_t start = pc::now_ns();
  ASSERT_TRUE(eventually([&] { return pc::now_ns() > start + 2000 * kMs; }));
  EXPECT_EQ(rig_.events(), std::vector<uint32_t>{8});
  EXPECT_FALSE(chip::ts_wiring::feeding());
  EXPECT_EQ(chip::tsp_packet::packets_played(chip::tsp_packet::kPortB), 0u);
  EXPECT_EQ(rig_.section_count(), 0u);
}

}  // namespace
