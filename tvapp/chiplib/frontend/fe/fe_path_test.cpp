// The digital path end to end on the host board: an 8-VSB source at
// 57 MHz carrying the test stream, tuned by board control's sequence; the
// demodulator's TS output reaches port B once it locks, and the
// demultiplexer's set-up delivers the sections and PES bytes the goldens
// list. Losing the source stops the packets; a frequency without a source
// never locks; a source that repeats its stream broadcasts it without end
// and without a discontinuity.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/golden_files.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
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

// What the path's parties see of the stream, on its way to them: each
// section PID's continuity counters (the section engine's packets), the
// PCRs the STC units take, and the PTS of each PES header written into a
// FIFO, by stream id.
namespace {
struct Seen {
  std::mutex mutex;
  std::map<uint32_t, std::vector<uint8_t>> counters;  // PID -> counters of its payload packets
  std::vector<uint64_t> pcrs;
  std::map<uint8_t, std::vector<uint64_t>> pts;
};
Seen g_seen;
uint64_t pts_at(const uint8_t* b) {
  return uint64_t{(b[0] >> 1) & 7u} << 30 | uint64_t{b[1]} << 22 | uint64_t{b[2]} >> 1 << 15 | uint64_t{b[3]} << 7 |
         b[4] >> 1;
}
}  // namespace
VYR_STANDIN_NS(chip::section, void, packet, (uint32_t pipe, uint32_t slot, const uint8_t* pkt)) {
  if ((pkt[3] >> 4) & 1u) {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.counters[(pkt[1] & 0x1Fu) << 8 | pkt[2]].push_back(pkt[3] & 0x0F);
  }
  VYR_REAL(packet)(pipe, slot, pkt);
}
VYR_STANDIN_NS(chip::tps, void, pcr_arrives, (int input, uint64_t pcr27)) {
  {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.pcrs.push_back(pcr27);
  }
  VYR_REAL(pcr_arrives)(input, pcr27);
}
namespace {
// A PES header written: its stream's PTS.
void see_pes(const void* data, uint32_t bytes) {
  const auto* b = static_cast<const uint8_t*>(data);
  if (bytes >= 14 && b[0] == 0 && b[1] == 0 && b[2] == 1 && (b[7] & 0x80u)) {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.pts[b[3]].push_back(pts_at(b + 9));
  }
}
}  // namespace
VYR_STANDIN_NS(chip::strmif, uint32_t, write_client,
               (uint32_t element, const void* data, uint32_t bytes, uint32_t* raise4)) {
  see_pes(data, bytes);
  return VYR_REAL(write_client)(element, data, bytes, raise4);
}
// A run of packets' outputs: each write seen in its order, the ones the run
// makes (it may stop after a group whose writes passed interrupt points).
VYR_STANDIN_NS(chip::strmif, uint32_t, write_clients,
               (const chip::strmif::ClientWrite* writes, uint32_t count, uint32_t* raise4)) {
  const uint32_t made = VYR_REAL(write_clients)(writes, count, raise4);
  for (uint32_t i = 0; i < made; ++i) see_pes(writes[i].data, writes[i].bytes);
  return made;
}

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

using vyrtest::eventually;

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
  static void add_source(uint32_t hz, uint16_t repeat = 0) {
    chip::rf::RfSource s = {};
    s.repeat = repeat;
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
  ASSERT_TRUE(rig_.wait_events(2));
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
  ASSERT_TRUE(eventually([&] { return rig_.section_count() >= expected; }))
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
  ASSERT_TRUE(rig_.wait_events(3));
  EXPECT_EQ(rig_.events().back(), 8u);
  EXPECT_FALSE(chip::tsp_packet::playing(chip::tsp_packet::kPortB));
  add_source(kHz57);
  ASSERT_TRUE(rig_.wait_events(4));
  EXPECT_EQ(rig_.events(), (std::vector<uint32_t>{8, 4, 8, 4}));
}

// The file's own continuity counters (payload packets) of a PID, its PCRs
// and its PES headers' PTS by stream id, read here from its bytes.
struct FileView {
  std::map<uint32_t, std::vector<uint8_t>> counters;
  std::vector<uint64_t> pcrs;
  std::map<uint8_t, std::vector<uint64_t>> pts;
  size_t packets = 0;
};
FileView view_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  FileView v;
  for (size_t at = 0; at + 188 <= bytes.size(); at += 188) {
    const uint8_t* p = bytes.data() + at;
    ++v.packets;
    const uint32_t pid = (p[1] & 0x1Fu) << 8 | p[2], afc = (p[3] >> 4) & 3u;
    if (afc & 1u) v.counters[pid].push_back(p[3] & 0x0F);
    if ((afc & 2u) && p[4] >= 7 && (p[5] & 0x10u)) {
      const uint64_t base =
          uint64_t{p[6]} << 25 | uint64_t{p[7]} << 17 | uint64_t{p[8]} << 9 | uint64_t{p[9]} << 1 | p[10] >> 7;
      v.pcrs.push_back(base * 300 + ((p[10] & 1u) << 8 | p[11]));
    }
    const uint32_t payload = (afc & 2u) ? 5u + p[4] : 4u;
    if ((p[1] & 0x40u) && (afc & 1u) && payload + 14 <= 188) {
      const uint8_t* h = p + payload;
      if (h[0] == 0 && h[1] == 0 && h[2] == 1 && (h[7] & 0x80u)) v.pts[h[3]].push_back(pts_at(h + 9));
    }
  }
  return v;
}

// A source that repeats its stream: at the file's end the wire plays it
// again and again. The receiver sees one stream: the continuity counters of
// every section PID run on without a jump across the rounds' edges, the
// PCRs rise with the file's own steps, and each PES header of a later round
// carries the file's PTS moved on by whole rounds; every section of the
// file arrives again in every round, none lost.
TEST_F(FePath, ARepeatingSourceIsBroadcastWithoutEndAndWithoutADiscontinuity) {
  {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.counters.clear();
    g_seen.pcrs.clear();
    g_seen.pts.clear();
  }
  const FileView file = view_of(data("atsc-av-psip.ts"));
  ASSERT_EQ(file.packets, 4999u);
  // The video PID's PCRs routed to the STC units (group 0 of pipe 0), as the stream manager's clock set-up does.
  int video_slot = -1;
  for (uint32_t slot = 0; slot < 32 && video_slot < 0; ++slot) {
    const uint32_t reg = chip::reg_peek(chip::tsp_packet::kPidRegisters + 4 * slot);
    if ((reg >> 31) && (reg & 0xFFFFu) == 0x31) video_slot = static_cast<int>(slot);
  }
  ASSERT_GE(video_slot, 0);
  chip::reg_poke(chip::tsp_packet::kPcrRouting, 0x80u | static_cast<uint32_t>(video_slot));
  add_source(kHz57, 1);
  std::string why;
  ASSERT_EQ(rig_.tune(57000, &why), 0) << why;
  ASSERT_TRUE(rig_.wait_events(2));
  const auto played = [] { return chip::tsp_packet::packets_played(chip::tsp_packet::kPortB); };
  ASSERT_TRUE(eventually([&] { return played() >= 2 * file.packets + file.packets / 2; })) << played();
  EXPECT_TRUE(chip::tsp_packet::playing(chip::tsp_packet::kPortB)) << "on the air without end";
  EXPECT_EQ(chip::tsp_packet::packet_count(chip::tsp_packet::kPortB), file.packets);
  // Two rounds of each table the set-up filters, every section its golden.
  const auto golden = section_goldens();
  size_t per_round = 0;
  for (const auto& [key, list] : golden) per_round += list.size();
  ASSERT_TRUE(eventually([&] { return rig_.section_count() >= 2 * per_round; })) << rig_.section_count();
  EXPECT_EQ(rig_.section_errors(), 0u);
  const fepath::Sections got = rig_.sections();
  for (const auto& [key, shas] : golden) {
    SCOPED_TRACE(key);
    const auto it = got.find(key);
    ASSERT_NE(it, got.end());
    ASSERT_GE(it->second.size(), 2 * shas.size()) << "every section again in the second round";
    const std::vector<std::string> all = goldens::sha256_all(it->second);
    const std::vector<std::string> twice(all.begin(), all.begin() + static_cast<long>(2 * shas.size()));
    std::vector<std::string> want = shas;
    want.insert(want.end(), shas.begin(), shas.end());
    EXPECT_EQ(twice, want);
  }

  std::lock_guard<std::mutex> g(g_seen.mutex);
  // Counters: each PID's run is the file's own, then carries on by one.
  ASSERT_FALSE(g_seen.counters.empty());
  for (const auto& [pid, counters] : g_seen.counters) {
    SCOPED_TRACE(pid);
    const std::vector<uint8_t>& own = file.counters.at(pid);
    ASSERT_GT(counters.size(), own.size()) << "past the first round";
    EXPECT_TRUE(std::equal(own.begin(), own.end(), counters.begin())) << "the first round is the file's";
    for (size_t i = 1; i < counters.size(); ++i) {
      ASSERT_EQ(counters[i], (counters[i - 1] + 1) & 0x0F) << "packet " << i << " of the PID";
    }
  }
  // PCRs: the file's, then on: every step of a later round is the file's step at its place, and the step across the
  // edge is one packet's worth more than the file's last PCR, never back.
  const size_t per_file = file.pcrs.size();
  ASSERT_GT(g_seen.pcrs.size(), 2 * per_file);
  EXPECT_TRUE(std::equal(file.pcrs.begin(), file.pcrs.end(), g_seen.pcrs.begin()));
  const uint64_t shift = g_seen.pcrs[per_file] - file.pcrs[0];
  EXPECT_EQ(shift % 300, 0u) << "a whole 90 kHz tick";
  EXPECT_GT(shift, file.pcrs.back() - file.pcrs.front()) << "past the file's last PCR";
  EXPECT_LT(shift, file.pcrs.back() - file.pcrs.front() + 27000000 / 10) << "within a tenth of a second of it";
  for (size_t i = 0; i < g_seen.pcrs.size(); ++i) {
    const size_t round = i / per_file;
    ASSERT_EQ(g_seen.pcrs[i], file.pcrs[i % per_file] + round * shift) << "PCR " << i;
  }
  // PES time stamps: moved on by the same span a round.
  for (const auto& [stream, own] : file.pts) {
    SCOPED_TRACE(stream);
    const auto it = g_seen.pts.find(stream);
    ASSERT_NE(it, g_seen.pts.end());
    const std::vector<uint64_t>& seen = it->second;
    ASSERT_GT(seen.size(), own.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i], own[i % own.size()] + (i / own.size()) * (shift / 300)) << "PES header " << i;
    }
  }
}

// A file without two PCRs to pace by is played once, repeating or not.
TEST_F(FePath, AStreamWithoutPcrsIsPlayedOnceEvenWhereItsSourceRepeats) {
  const std::string plain = std::string(::testing::TempDir()) + "/no-pcr.ts";
  {
    std::ofstream out(plain, std::ios::binary | std::ios::trunc);
    for (uint8_t cc = 0; cc < 20; ++cc) {
      uint8_t p[188];
      std::memset(p, 0xFF, sizeof p);
      p[0] = 0x47;
      p[1] = 0x01;
      p[2] = 0x00;
      p[3] = static_cast<uint8_t>(0x10 | (cc & 0x0F));
      out.write(reinterpret_cast<const char*>(p), sizeof p);
    }
  }
  ASSERT_TRUE(chip::tsp_packet::broadcast(chip::tsp_packet::kPortB, plain.c_str()));
  EXPECT_EQ(chip::tsp_packet::packets_played(chip::tsp_packet::kPortB), 20u) << "all at once, as play does";
  EXPECT_FALSE(chip::tsp_packet::playing(chip::tsp_packet::kPortB));
  chip::tsp_packet::stop_playing(chip::tsp_packet::kPortB);
  std::remove(plain.c_str());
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
