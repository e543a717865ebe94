// The packet path's player on the manual clock: packets handed to the engine in blocks (a wake when the next packet
// has waited the window) go in in the file's order, never before their moment, and each as at its own moment: the
// STC units latch every PCR as when one packet goes in a wake. In real time its thread wakes once a window.
#include "platform/chip/models/transport/tsp_packet_model.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"

// What went in through the engine, while a test records it.
namespace {
struct Seen {
  std::mutex mutex;
  bool recording = false;
  std::vector<std::string> packets;                 // in the order the section engine took them
  std::vector<uint64_t> moments;                    // the clock when each went in
  std::vector<uint64_t> arrivals;                   // the moment each went in as
  std::vector<std::pair<uint64_t, uint64_t>> pcrs;  // each PCR and the STC's snapshot at its arrival
};
Seen g_seen;
}  // namespace

// While recording, the section engine's packets stop here: the stream's
// audio and video are no sections, and their bytes would stay behind in
// the engine's reassembly.
VYR_STANDIN_NS(chip::section, void, packet, (uint32_t pipe, uint32_t slot, const uint8_t* pkt)) {
  {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    if (g_seen.recording) {
      g_seen.packets.emplace_back(reinterpret_cast<const char*>(pkt), chip::tsp_packet::kPacketBytes);
      g_seen.moments.push_back(pc::now_ns());
      g_seen.arrivals.push_back(chip::tsp_packet::arrival_ns());
      return;
    }
  }
  VYR_REAL(packet)(pipe, slot, pkt);
}
VYR_STANDIN_NS(chip::tps, void, pcr_arrives, (int input, uint64_t pcr27)) {
  VYR_REAL(pcr_arrives)(input, pcr27);
  const chip::tps::CounterRegs r = chip::tps::counter_regs(0);
  std::lock_guard<std::mutex> g(g_seen.mutex);
  if (g_seen.recording)
    g_seen.pcrs.emplace_back(pcr27, chip::tps::ticks_of(chip::reg_peek(r.snap), chip::reg_peek(r.snap_ext)));
}

namespace {

constexpr uint64_t kMs = 1000000;

std::string stream() { return std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts"; }

struct Played {
  std::vector<std::string> packets;
  std::vector<uint64_t> late;  // per packet: the clock when it went in less its moment
  std::vector<uint64_t> arrivals;
  std::vector<std::pair<uint64_t, uint64_t>> pcrs;
  size_t wakes = 0;  // the moments at which packets went in
  uint64_t count = 0;
  uint64_t span_ns = 0;  // from the first packet's moment to the last's
};

class TspPlayer : public chipmodeltest::ChipModelTest {
 protected:
  TspPlayer() : ChipModelTest(true) {}
  void TearDown() override {
    chip::tsp_packet::stop();
    ChipModelTest::TearDown();
  }

  // Pipe 0 hears port A; its slot 0 takes every packet (its PID inverted:
  // one the stream lacks) into the section engine and hands the PCRs to
  // counter 0, which loads from the first.
  static void open_every_packet() {
    chip::reg_write(0x7088, 1);
    chip::reg_write(chip::tsp_packet::kPipeRunning, 1);
    chip::reg_write(chip::mce::kControl, 1u << 30);
    chip::mce::set_data_byte(10, 1);
    chip::reg_write(chip::tsp_packet::kContextAddress, 0x8000F000u);  // slot 0, word 0, all bytes
    chip::reg_write(chip::tsp_packet::kContextData, 2u << 22);        // PID_TYPE 2: sections
    chip::reg_write(chip::tsp_packet::kPidRegisters, 0x80000000u | 1u << 30 | 0x1FFEu);
    chip::reg_write(chip::tsp_packet::kPcrRouting, 0x80u);
  }

  // A fresh chip on the manual or the real clock whose players take the
  // given window, every packet opened and recorded from now on.
  static void fresh_chip_recording(bool manual_clock, uint64_t window_ns) {
    chip::destroy();
    pc::clear_listeners();
    pc::power_on();
    if (manual_clock) {
      pc::use_manual();
    } else {
      pc::use_real();
    }
    ASSERT_EQ(chip::create(chip::Config()), 0);
    chip::tsp_packet::set_window(window_ns);
    open_every_packet();
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.packets.clear();
    g_seen.moments.clear();
    g_seen.arrivals.clear();
    g_seen.pcrs.clear();
    g_seen.recording = true;
  }

  // The stream played through with the given window on a fresh chip, the
  // clock moved a millisecond at a time.
  static Played play(uint64_t window_ns) {
    fresh_chip_recording(true, window_ns);
    Played out;
    EXPECT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortA, stream().c_str()));
    out.count = chip::tsp_packet::packet_count(chip::tsp_packet::kPortA);
    std::vector<uint64_t> due(out.count);
    for (uint32_t i = 0; i < out.count; ++i) due[i] = chip::tsp_packet::due_ns(chip::tsp_packet::kPortA, i);
    if (out.count) out.span_ns = due.back() - due.front();
    for (int ms = 0; ms < 60000 && chip::tsp_packet::playing(chip::tsp_packet::kPortA); ++ms) pc::advance(kMs);
    EXPECT_FALSE(chip::tsp_packet::playing(chip::tsp_packet::kPortA));
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.recording = false;
    out.packets = g_seen.packets;
    out.arrivals = g_seen.arrivals;
    out.pcrs = g_seen.pcrs;
    out.wakes = std::set<uint64_t>(g_seen.moments.begin(), g_seen.moments.end()).size();
    for (size_t i = 0; i < g_seen.moments.size() && i < due.size(); ++i) out.late.push_back(g_seen.moments[i] - due[i]);
    // A packet's arrival is its own moment.
    for (size_t i = 0; i < out.arrivals.size() && i < due.size(); ++i)
      EXPECT_EQ(out.arrivals[i], due[i]) << "window " << window_ns << ", packet " << i;
    return out;
  }
};

TEST_F(TspPlayer, PacketsInBlocksKeepTheirOrderAndEachItsOwnMoment) {
  const Played one = play(0);
  ASSERT_GT(one.count, 1000u);
  ASSERT_EQ(one.packets.size(), one.count) << "every packet went in";
  ASSERT_GT(one.pcrs.size(), 40u);
  for (size_t i = 0; i < one.late.size(); ++i) ASSERT_EQ(one.late[i], 0u) << "packet " << i << " at its moment";
  // The stream's first PCRs share a moment with no packet between them: far
  // fewer moments than packets would mean the file was not paced.
  EXPECT_GT(one.wakes, one.count / 2) << "one packet a wake";

  for (const uint64_t window : {uint64_t{1} * kMs, chip::tsp_packet::kWindowNs, uint64_t{25} * kMs}) {
    const Played block = play(window);
    ASSERT_EQ(block.packets.size(), one.packets.size()) << window;
    EXPECT_TRUE(block.packets == one.packets) << "the same packets in the same order, window " << window;
    EXPECT_EQ(block.pcrs, one.pcrs) << "every PCR latched with the STC as at its packet's moment, window " << window;
    uint64_t latest = 0;
    for (const uint64_t l : block.late) latest = std::max(latest, l);
    EXPECT_LE(latest, window) << "no packet waits longer than the window";
    EXPECT_GT(latest, window / 2) << "packets waited for their block";
    // A wake comes a window after the first packet that came due since the
    // last one: at most one wake a window.
    EXPECT_LE(block.wakes, block.span_ns / window + 1) << "wakes, window " << window;
  }
}

// The voluntary context switches of this process's thread named `name` (its
// sleeps and its waits), or -1 when none runs.
long voluntary_switches(const char* name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  long switches = -1;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(task + "/comm");
    std::string thread;
    if (!std::getline(comm, thread) || thread != name) continue;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
    }
  }
  closedir(tasks);
  return switches;
}

// In real time the player's thread sleeps until its next packet has waited
// the window, and then plays: one wake a window, never a sleep that ends
// short of that moment and a second one for the rest.
TEST_F(TspPlayer, InRealTimeThePlayerWakesOnceAWindow) {
  fresh_chip_recording(false, chip::tsp_packet::kWindowNs);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortA, stream().c_str()));
  const uint32_t count = chip::tsp_packet::packet_count(chip::tsp_packet::kPortA);
  ASSERT_GT(count, 1000u);
  const uint64_t span_ns = chip::tsp_packet::due_ns(chip::tsp_packet::kPortA, count - 1) -
                           chip::tsp_packet::due_ns(chip::tsp_packet::kPortA, 0);
  long first = -1, last = -1;
  ASSERT_TRUE(vyrtest::eventually([&] {
    const long now = voluntary_switches("chip-ts-player");
    if (now >= 0) {
      if (first < 0) first = now;
      last = now;
    }
    return !chip::tsp_packet::playing(chip::tsp_packet::kPortA);
  })) << "the stream played to its end";
  {
    std::lock_guard<std::mutex> g(g_seen.mutex);
    g_seen.recording = false;
    EXPECT_EQ(g_seen.packets.size(), count) << "every packet went in";
  }
  ASSERT_GE(first, 0) << "the player ran in a thread of its own";
  const long windows = static_cast<long>(span_ns / chip::tsp_packet::kWindowNs);
  ASSERT_GT(windows, 500) << "a stream of seconds";
  // A wake comes a window after the first packet due since the last one,
  // so a little less than one a window; a sleep cut short at one window
  // would make some two a window.
  EXPECT_LE(last - first, windows + windows / 4) << "wakes over " << windows << " windows";
}

}  // namespace
