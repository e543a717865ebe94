// The front-end component on the host board with the real demodulator
// driver: board control's channel sequence with the lock notification,
// the state rules, the ADC claims, power control and the driver items.
// The framework's item calls are recorded on their way to the driver
// (link-time wrapping) so that a test sees what the component passed.
#include <cstring>
#include <string>
#include <mutex>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/frontend/fe/fe_testing.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace {

// Drives the front end through its public calls against models of the chip and checks return
// codes, shared state, console text and the events its callback receives. Wrappers around the two
// framework item calls note their arguments and then forward to the real driver, so a test can
// compare what the component passed with what it was given. The status thread runs alongside the
// tests, so event checks wait for a count and then wait some more to show that nothing further
// arrives. Cases about several processes run their steps in a child and report through its exit
// value.
struct ItemCall {
  uint32_t item = 0xFFFF, size = 0, first_word = 0;
};
// The status thread calls scdGetStatus on its own schedule, so the records can be written while a
// test is running.
std::mutex g_calls_mutex;
ItemCall g_last_config, g_last_status;

}  // namespace

VYR_STANDIN(uint32_t, scdSetConfig, (SCD_HANDLE h, uint32_t item, void* data, uint32_t size)) {
  {
    std::lock_guard<std::mutex> g(g_calls_mutex);
    // Recorded before the real call, so first_word is what the component passed in, not what the
    // driver may have left there.
    g_last_config = {item, size, data ? *static_cast<uint32_t*>(data) : 0};
  }
  return VYR_REAL(scdSetConfig)(h, item, data, size);
}
VYR_STANDIN(uint32_t, scdGetStatus, (SCD_HANDLE h, uint32_t item, void* data, uint32_t size)) {
  // Leaves out calls that look like the status thread's poll: the FAT record at full size with 1
  // in its first word. Otherwise a poll every 10 ms could overwrite the call a test wants to see.
  // A test that itself asks for exactly this will not find it recorded.
  if (item != SCD_STATUS_FAT || size != SCD_STATUS_FAT_SIZE || !data || *static_cast<uint32_t*>(data) != 1) {
    std::lock_guard<std::mutex> g(g_calls_mutex);
    g_last_status = {item, size, data ? *static_cast<uint32_t*>(data) : 0};
  }
  return VYR_REAL(scdGetStatus)(h, item, data, size);
}

namespace fetest {
namespace {

// In Hz, as the sources and the shared frequency are. tune and HwlFe_Acquire take kHz, so the same
// channel is 57000 there.
constexpr uint32_t kHz57 = 57000000;
// Nanoseconds in a millisecond, the unit of pc::now_ns.
constexpr uint64_t kMs = 1000000;

using Fe = FeBoard;

TEST_F(Fe, BoardControlsSequenceLocksOnceAndReportsLossAndRegain) {
  add_source(kHz57);
  HWL_HANDLE fe = open(0);
  // Acquisition begins somewhere between this reading and the one after tune. The earliest lock is
  // judged from this one and the latest from the other.
  const uint64_t before = pc::now_ns();
  tune(fe, 57000);
  const uint64_t started = pc::now_ns();
  EXPECT_EQ(shared()->instance[0].state, FE_STATE_STARTED);
  EXPECT_EQ(shared()->instance[0].frequency, kHz57);
  uint32_t period = 0;
  EXPECT_EQ(HwlFe_GetCallbackFreq(fe, &period), 0);
  EXPECT_EQ(period, 10u) << "the first registration sets the status thread's period";

  // The first poll after the start finds no lock yet; the lock follows
  // the acquisition delay and is reported once.
  ASSERT_TRUE(log_.wait_for(2));
  // 200 ms is twenty polling periods, enough for a repeated report to show itself.
  ASSERT_TRUE(wait_until(pc::now_ns() + 200 * kMs)) << "time for a further report, which must not come";
  std::vector<FeEvent> e = log_.events();
  ASSERT_EQ(log_.codes(), (std::vector<uint32_t>{FE_EVENT_UNLOCKED, FE_EVENT_LOCKED})) << "mask 12: no start event";
  // The thread sleeps one 10 ms period before each check, so the first report is due within a
  // period of the start.
  EXPECT_LE(e[0].at_ns, started + 10 * kMs);
  EXPECT_GE(e[1].at_ns, before + chip::demod::kAcquisitionNs);
  // The extra 10 ms covers a lock that comes just after a poll and is seen by the next one.
  EXPECT_LE(e[1].at_ns, started + chip::demod::kAcquisitionNs + 10 * kMs);
  EXPECT_EQ(e[1].context, static_cast<void*>(context_->fe)) << "the thread passes the process's front-end context";
  EXPECT_EQ(e[1].user, this);

  // The source goes: one loss; it comes back: one lock.
  chip::rf::clear_sources();
  ASSERT_TRUE(log_.wait_for(3));
  ASSERT_TRUE(wait_until(pc::now_ns() + 200 * kMs));
  EXPECT_EQ(log_.codes(), (std::vector<uint32_t>{FE_EVENT_UNLOCKED, FE_EVENT_LOCKED, FE_EVENT_UNLOCKED}));
  add_source(kHz57);
  ASSERT_TRUE(log_.wait_for(4));
  ASSERT_TRUE(wait_until(pc::now_ns() + 500 * kMs));
  EXPECT_EQ(log_.codes(),
            (std::vector<uint32_t>{FE_EVENT_UNLOCKED, FE_EVENT_LOCKED, FE_EVENT_UNLOCKED, FE_EVENT_LOCKED}));

  // The start event when the mask asks for it, on the caller with the handle.
  ASSERT_EQ(HwlFe_Stop(fe), 0);
  // Without this pause a check already under way could still deliver its report after the log is
  // cleared and spoil the count below.
  ASSERT_TRUE(wait_until(pc::now_ns() + 50 * kMs)) << "a poll begun before the stop has ended";
  log_.clear();
  // 13 is the earlier mask 12 plus the start event's bit. The status thread already exists, so
  // this call only replaces mask, callback and user.
  ASSERT_EQ(HwlFe_SetConfigCallback(fe, 13, EventLog::callback, this), 0);
  ASSERT_EQ(HwlFe_Start(fe), 0);
  ASSERT_TRUE(log_.wait_for(2));
  e = log_.events();
  size_t starts = 0;
  // The start event comes on the caller's thread and the lock report on the status thread, so the
  // test counts events instead of relying on their order.
  for (const FeEvent& x : e) {
    if (x.event != FE_EVENT_STARTED) continue;
    ++starts;
    EXPECT_EQ(x.context, fe) << "the start event passes the handle";
  }
  EXPECT_EQ(starts, 1u);
  EXPECT_EQ(e.size(), 2u) << "and the first poll reports the lock state afresh";
  ASSERT_EQ(HwlFe_Stop(fe), 0);
  ASSERT_EQ(HwlFe_Disconnect(fe, HWL_TSPI, fe), 0);
  EXPECT_EQ(HwlFe_Close(fe), 0);
}

// The tuner does go to 63 MHz, but the only source is at 57 MHz. Two seconds is about 200 polls,
// and the remembered last state must hold them to a single report.
TEST_F(Fe, AFrequencyWithoutASourceNeverLocks) {
  add_source(kHz57);
  HWL_HANDLE fe = open(0);
  tune(fe, 63000);
  ASSERT_TRUE(wait_until(pc::now_ns() + 2000 * kMs));
  EXPECT_EQ(log_.codes(), std::vector<uint32_t>{FE_EVENT_UNLOCKED}) << "one report of no lock, then silence";
  EXPECT_EQ(chip::rf::tuned_hz(), 63000000u);
}

// The feeder of the wired port, recorded: what it was asked to play and
// when it was stopped.
std::mutex g_feed_mutex;
// Shared by the tests of the process, so a test that uses it clears it first.
std::vector<std::string> g_feed;
// Returns true to accept the request; no stream is really played.
bool record_play(int port, const char* path) {
  std::lock_guard<std::mutex> g(g_feed_mutex);
  g_feed.push_back("play " + std::to_string(port) + " " + path);
  return true;
}
void record_stop(int port) {
  std::lock_guard<std::mutex> g(g_feed_mutex);
  g_feed.push_back("stop " + std::to_string(port));
}
// Returns a copy taken under the mutex, so a comparison works on a list that cannot change
// meanwhile.
std::vector<std::string> feed() {
  std::lock_guard<std::mutex> g(g_feed_mutex);
  return g_feed;
}

// Follows the wire through its conditions in turn: connected but not locked, locked, source lost,
// source back, stopped, and locked again while connected elsewhere. The stream may play only when
// lock and connection hold together.
TEST_F(Fe, TheDemodulatorFeedsPortBWhileLockedAndConnected) {
  g_feed.clear();
  chip::ts_wiring::set_feeder({record_play, record_stop});
  add_source(kHz57, "/stream/57.ts");
  HWL_HANDLE fe = open(0);
  EXPECT_FALSE(chip::ts_wiring::path_open()) << "closed after reset";

  tune(fe, 57000);
  EXPECT_TRUE(chip::ts_wiring::path_open());
  EXPECT_TRUE(feed().empty()) << "nothing before the lock";
  ASSERT_TRUE(log_.wait_for(2));
  // The feeder may be called slightly after the lock report, so the test allows 20 ms before
  // comparing.
  ASSERT_TRUE(wait_until(pc::now_ns() + 20 * kMs));
  EXPECT_EQ(feed(), std::vector<std::string>{"play 1 /stream/57.ts"});

  chip::rf::clear_sources();
  ASSERT_TRUE(log_.wait_for(3));
  ASSERT_TRUE(wait_until(pc::now_ns() + 20 * kMs));
  EXPECT_EQ(feed(), (std::vector<std::string>{"play 1 /stream/57.ts", "stop 1"}));
  EXPECT_FALSE(chip::ts_wiring::feeding());
  add_source(kHz57, "/stream/57.ts");
  ASSERT_TRUE(log_.wait_for(4));
  ASSERT_TRUE(wait_until(pc::now_ns() + 20 * kMs));
  // The three entries are play, stop, play, which is why the model counts two starts.
  EXPECT_EQ(feed().size(), 3u);
  EXPECT_EQ(chip::ts_wiring::starts(), 2u);

  // Stopped: the demodulator no longer drives the wire.
  ASSERT_EQ(HwlFe_Stop(fe), 0);
  ASSERT_TRUE(wait_until(pc::now_ns() + 20 * kMs));
  EXPECT_FALSE(chip::ts_wiring::feeding());
  // Connected elsewhere (the path register not written 0): locked, but no feed.
  ASSERT_EQ(HwlFe_Disconnect(fe, HWL_TSPI, fe), 0);
  chip::reg_poke(0x8B40, 0);
  // A connection to HWL_TSPI clears this register, which opens the path. The value 0x10 has to
  // survive the HWL_AADC connection below for the path to stay closed.
  VyrCore_WriteReg32(0, 0x8B40, 0x10);
  ASSERT_EQ(HwlFe_Connect(fe, HWL_AADC, fe, 2), 0);
  ASSERT_EQ(HwlFe_Start(fe), 0);
  ASSERT_TRUE(wait_until(pc::now_ns() + 400 * kMs));
  // Shows that the missing feed comes from the path and not from a missing lock.
  EXPECT_TRUE(chip::demod::locked());
  EXPECT_FALSE(chip::ts_wiring::feeding());
  EXPECT_EQ(chip::ts_wiring::starts(), 2u);
  // The feeder is set in the model, not in this test, so it is taken out again at the end.
  chip::ts_wiring::set_feeder({nullptr, nullptr});
}

// Walks one handle from open through init, connect, acquire and disconnect to close, trying calls
// that are out of place at each stage. The order of the lines matters, since later answers depend
// on the state reached by earlier ones.
TEST_F(Fe, StateRulesAndArguments) {
  // Open's checks write nothing through the handle.
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(0x5A5A);
  uint32_t exists = 0;
  // Name 3 is past the last name, and mode 2 is neither shared nor exclusive. The odd handle value
  // shows that neither refusal writes to the output.
  EXPECT_EQ(HwlFe_Open(&h, context_, 3, 0, &exists), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlFe_Open(&h, context_, 0, 2, &exists), 7);
  EXPECT_EQ(h, reinterpret_cast<HWL_HANDLE>(0x5A5A));
  // No out-of-band receiver is registered.
  EXPECT_EQ(HwlFe_Open(&h, context_, 1, 0, &exists), HWL_FE_ERROR_FRAMEWORK);
  EXPECT_TRUE(console_.contains("HwlFe_Open: scdOpenFDC failed with error 9!\n")) << console_.text();
  // An open that fails in the framework must not leave a count behind, either chip-wide or in the
  // process; a stray count would keep a later close from being the last.
  EXPECT_EQ(shared()->instance[1].open_count, 0u);
  EXPECT_EQ(reinterpret_cast<FeProcessContext*>(context_->fe)->open_count, 0u);

  // Name 0 shared is joined; exclusive refuses.
  HWL_HANDLE fe = open(0, HWL_MODE_SHARED, &exists);
  EXPECT_EQ(exists, 0u);
  // Joining from the same process gives the same handle back and only raises the count, so each
  // open needs its own close.
  EXPECT_EQ(open(0, HWL_MODE_SHARED, &exists), fe);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(shared()->instance[0].open_count, 2u);
  EXPECT_EQ(HwlFe_Close(fe), 0);

  const struct {
    const char* what;
    int (*call)(HWL_HANDLE);
    int answer;
  } opened[] = {
      {"Start before Init", HwlFe_Start, 26},
      {"Stop before Init", HwlFe_Stop, 26},
  };
  for (const auto& c : opened) EXPECT_EQ(c.call(fe), c.answer) << c.what;
  // 16 lies outside the four event bits. The state is wrong as well, and the range answer 7
  // instead of 26 shows which check runs first.
  EXPECT_EQ(HwlFe_SetConfigCallback(fe, 16, EventLog::callback, nullptr), 7) << "the mask before the state";
  EXPECT_EQ(HwlFe_SetConfigCallback(fe, 4, EventLog::callback, nullptr), 26);
  ASSERT_EQ(HwlFe_Init(fe), 0);
  EXPECT_EQ(HwlFe_Acquire(fe, 57000), 15);
  EXPECT_EQ(HwlFe_Connect(fe, 7, fe, 2), 2);
  EXPECT_EQ(HwlFe_Connect(fe, HWL_TSPI, nullptr, 2), HWL_ERROR_INVALID_HANDLE);
  // A value other than zero is planted first, so that the zero read afterwards proves a write.
  chip::reg_poke(0x8B40, 0x1234);
  ASSERT_EQ(HwlFe_Connect(fe, HWL_TSPI, fe, 4), 0);
  EXPECT_EQ(chip::reg_peek(0x8B40), 0u) << "the TS input's connection clears 0x8B40";
  EXPECT_EQ(HwlFe_Stop(fe), 17);
  console_.clear();
  // A connected front end cannot be closed; the disconnect near the end of the test is what makes
  // the final close succeed.
  EXPECT_EQ(HwlFe_Close(fe), 16);
  EXPECT_TRUE(console_.contains("HwlFe_Close: FE in wrong state 16!\n")) << console_.text();

  ASSERT_EQ(HwlFe_Acquire(fe, 557000), 0) << console_.text();
  // 557000 kHz is stored as 557000000 Hz.
  EXPECT_EQ(shared()->instance[0].frequency, 557000000u);
  EXPECT_EQ(chip::rf::tuned_hz(), 557000000u);

  EXPECT_EQ(HwlFe_SetModulationFormat(fe, 7), 7) << "256-QAM to NTSC on the fly";
  // The refused change must leave the old format in place.
  EXPECT_EQ(shared()->instance[0].format, 4u);
  EXPECT_EQ(HwlFe_SetModulationFormat(fe, 3), 0);
  EXPECT_EQ(HwlFe_SetModulationFormat(fe, 5), 0);
  EXPECT_EQ(shared()->instance[0].format, 5u);

  EXPECT_EQ(HwlFe_SetADC(fe, 2), 7);
  EXPECT_EQ(HwlFe_GetADC(fe, nullptr), 1);
  // Starts at 9 so that reading 0 shows the call wrote it.
  uint32_t name = 9;
  EXPECT_EQ(Fe_GetInstanceName(fe, &name), 0);
  EXPECT_EQ(name, 0u);
  EXPECT_EQ(HwlFe_StartScan(fe, 0, 0, 0, 0, 0, 0), 28);
  EXPECT_EQ(HwlFe_Init(nullptr), HWL_ERROR_INVALID_HANDLE);
  // Valid memory that is no handle: with zeros where the type word should be, it has to be
  // rejected like a null one.
  uint32_t junk[10] = {};
  EXPECT_EQ(HwlFe_Init(junk), HWL_ERROR_INVALID_HANDLE);
  ASSERT_EQ(HwlFe_Disconnect(fe, HWL_TSPI, fe), 0);
  EXPECT_EQ(HwlFe_Close(fe), 0);
  EXPECT_EQ(shared()->instance[0].open_count, 0u);
  EXPECT_EQ(shared()->instance[0].state, FE_STATE_FREE);
}

// A process of its own opens a name on the chip this process has open:
// 0 when it joined the instance and closed it again, else Open's answer
// (+100 when it opened the instance chip-wide).
struct Joiner {
  uint32_t name, mode;
};
// The codes from 90 up mark the step that failed, keeping them apart from Open's own answers,
// which are passed on as they are.
int join_from_child(void* arg) {
  const auto* j = static_cast<const Joiner*>(arg);
  HwlProcessContext* context = chiptest::open_chip_as_own_process();
  if (!context) return 90;
  HWL_HANDLE fe = nullptr;
  // Neither 0 nor 1, so an Open that leaves it unset is not mistaken for a join.
  uint32_t exists = 9;
  const int r = HwlFe_Open(&fe, context, j->name, j->mode, &exists);
  if (r != 0) return r;
  if (exists != 1) return 100;
  if (HwlFe_Close(fe) != 0) return 91;
  return HwlClose(context) == 0 ? 0 : 92;
}

TEST_F(Fe, ProcessesShareTheChipWideInstances) {
  HWL_HANDLE fe0 = open(0);
  Joiner joiner = {0, HWL_MODE_SHARED};
  EXPECT_EQ(vyrtest::run_in_child(join_from_child, &joiner), 0);
  // The child joined with count 2 and its close brought it back to 1, so the parent's instance
  // survives.
  EXPECT_EQ(shared()->instance[0].open_count, 1u) << "the child's close lowered the count again";
  EXPECT_EQ(shared()->instance[0].state, FE_STATE_OPENED) << "and left the instance open";
  HWL_HANDLE fe2 = open(2, HWL_MODE_EXCLUSIVE);
  // The child asks for shared mode; it is refused because the parent's open was exclusive.
  Joiner exclusive = {2, HWL_MODE_SHARED};
  EXPECT_EQ(vyrtest::run_in_child(join_from_child, &exclusive), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(shared()->instance[2].open_count, 1u);
  EXPECT_EQ(HwlFe_Close(fe2), 0);
  EXPECT_EQ(HwlFe_Close(fe0), 0);
}

// A process of its own registers a callback and closes its only handle at
// once, with the status thread first running only when the process sleeps:
// 0 when the close ended the thread (which had taken its handle up and
// returned by itself), else the step that failed. A close that waits for
// ever makes the child miss its deadline (-1).
int register_and_close_at_once(void*) {
  HwlProcessContext* context = chiptest::open_chip_as_own_process();
  if (!context) return 90;
  HWL_HANDLE fe = nullptr;
  uint32_t exists = 9;
  if (HwlFe_Open(&fe, context, 0, HWL_MODE_SHARED, &exists) != 0) return 91;
  if (HwlFe_Init(fe) != 0) return 92;
  // Delays the status thread's first run until the process sleeps. The only such chance before the
  // close is the wait inside HwlFe_SetConfigCallback, so without that wait the close would come
  // first.
  hold_next_status_thread();
  if (HwlFe_SetConfigCallback(fe, 12, EventLog::callback, nullptr) != 0) return 93;
  if (HwlFe_Close(fe) != 0) return 94;
  const auto* pc = reinterpret_cast<const FeProcessContext*>(context->fe);
  // The stop hook clears the thread record only after it has seen the ended flag, so both must
  // hold.
  if (pc->thread || !pc->ended) return 95;
  // One start and one return mean that the thread left its loop by itself before it was deleted.
  if (held_status_thread_starts() != 1 || held_status_thread_returns() != 1) return 96;
  return HwlClose(context) == 0 ? 0 : 97;
}

TEST_F(Fe, AHandleClosedBeforeTheStatusThreadFirstRanStillEndsIt) {
  // A close stuck waiting for the ended flag would block for good, so it runs in a child with a
  // deadline and shows as -1.
  EXPECT_EQ(vyrtest::run_in_child(register_and_close_at_once, nullptr, 5), 0);
}

TEST_F(Fe, StartClaimsTheAdcOfNamesZeroAndOneOnly) {
  add_source(kHz57);
  // Points at the owner table itself, so the later reads through it see each claim and release
  // without another call.
  uint32_t* owners = FwAudio_A2dOwners(context_->frame);
  HWL_HANDLE fe0 = open(0);
  HWL_HANDLE fe2 = open(2);
  tune(fe2, 57000);
  EXPECT_EQ(owners[0], 0u) << "name 2 claims nothing";
  ASSERT_EQ(HwlFe_Stop(fe2), 0);
  EXPECT_EQ(owners[0], 0u);

  // Another component holds ADC 3; name 0 set to it cannot start.
  ASSERT_EQ(HwlFe_SetADC(fe0, 3), 0);
  // HWL_AVDC plays the other component; the last argument is 1 to claim and 0 to release.
  ASSERT_EQ(Fw_SetA2DOwner(context_, HWL_AVDC, 3, 1), 0);
  ASSERT_EQ(HwlFe_Init(fe0), 0);
  ASSERT_EQ(HwlFe_Connect(fe0, HWL_TSPI, fe0, 2), 0);
  EXPECT_EQ(HwlFe_Start(fe0), HWL_FE_ERROR_ADC);
  // The refused start leaves the front end connected, so the same call succeeds once the ADC is
  // free, with no new connect.
  EXPECT_EQ(shared()->instance[0].state, FE_STATE_CONNECTED);
  ASSERT_EQ(Fw_SetA2DOwner(context_, HWL_AVDC, 3, 0), 0);
  ASSERT_EQ(HwlFe_Start(fe0), 0) << console_.text();
  EXPECT_EQ(owners[3], static_cast<uint32_t>(HWL_FE));
  EXPECT_EQ(chip::reg_peek(0xBB4), 0x018E8700u);
  // The number 3 appears in two fields, at bit 4 and at bit 8, giving 0x330. The mask leaves out
  // bits 16 to 23, and the next line checks bits 22 and 23 separately.
  EXPECT_EQ(chip::reg_peek(0xB80) & 0x3F00FFFFu, 3u << 4 | 3u << 8);
  EXPECT_EQ((chip::reg_peek(0xB80) >> 22) & 3u, 2u);
  // The ADC cannot be changed while the front end is started.
  EXPECT_EQ(HwlFe_SetADC(fe0, 1), 18);
  ASSERT_EQ(HwlFe_Stop(fe0), 0);
  EXPECT_EQ(owners[3], 0u);
}

TEST_F(Fe, PowerControl) {
  add_source(kHz57);
  HWL_HANDLE fe0 = open(0);
  HWL_HANDLE fe2 = open(2);
  tune(fe0, 57000);
  // Filled with 7s, so the values checked below must come from the call.
  HwlFePowerResetControl now = {7, 7};
  ASSERT_EQ(HwlFe_GetPowerResetControl(fe0, &now), 0);
  EXPECT_EQ(now.power, FE_POWER_ON);
  EXPECT_EQ(now.reset, 0u);

  // Closing name 2 leaves the running name 0 powered.
  ASSERT_EQ(HwlFe_Init(fe2), 0);
  ASSERT_EQ(HwlFe_Close(fe2), 0);
  EXPECT_EQ(shared()->power, FE_POWER_ON);

  // The AGC noise generator refuses power requests (and the notifier).
  ASSERT_EQ(HwlFe_Stop(fe0), 0);
  // Empties the model's write log so that the search below sees only writes from here on.
  chip::demod::clear_writes();
  ASSERT_EQ(HwlFe_EnableAGCNoise(fe0), 0);
  EXPECT_EQ(shared()->agc_noise, 1u);
  bool seen = false;
  // The loop ends when the model has no record at index i and returns null.
  for (uint32_t i = 0; const chip::demod::WriteRecord* w = chip::demod::write(i); ++i) {
    seen = seen || (w->address == 0xF18A && w->value == 0x7F);
  }
  EXPECT_TRUE(seen);
  const HwlFePowerResetControl off = {0, FE_POWER_OFF}, on = {0, FE_POWER_ON};
  EXPECT_EQ(HwlFe_SetPowerResetControl(fe0, &off), HWL_FE_ERROR_ADC);
  // The notifier returns HWL_OK even when it ignores a request, so the test looks at the power
  // word instead.
  Fe_PMNotifier(fe0, 1);
  EXPECT_EQ(shared()->power, FE_POWER_ON);
  ASSERT_EQ(HwlFe_DisableAGCNoise(fe0), 0);
  EXPECT_EQ(chip::demod::peek(0xF18A), 0u);

  // Power down a started instance: stopped, framework cleaned up, state 4.
  ASSERT_EQ(HwlFe_Start(fe0), 0);
  ASSERT_EQ(HwlFe_SetPowerResetControl(fe0, &off), 0) << console_.text();
  EXPECT_EQ(shared()->power, FE_POWER_OFF);
  EXPECT_EQ(shared()->instance[0].state, FE_STATE_CONNECTED);
  EXPECT_EQ(FwAudio_A2dOwners(context_->frame)[0], 0u);
  ScdVersion v{};
  // Used as a probe: the call can answer this only when the framework is no longer initialised.
  EXPECT_EQ(scdGetVersion(SCD_VERSION_FRAMEWORK, 0, &v), SCD_ERR_NOT_INITIALIZED) << "the framework cleaned up";
  EXPECT_EQ(HwlFe_SetPowerResetControl(fe0, &off), 0) << "already down: nothing changes";

  // Power up reopens the FAT, and the instance starts again.
  console_.clear();
  ASSERT_EQ(HwlFe_SetPowerResetControl(fe0, &on), 0) << console_.text();
  EXPECT_TRUE(console_.contains("HwlFe_SetPowerResetControl: scdOpenFAT(0, ")) << console_.text();
  EXPECT_EQ(shared()->power, FE_POWER_ON);
  // Shows both halves of the power-up: the reopened receiver handle works, and the instance kept
  // its connected state.
  ASSERT_EQ(HwlFe_Start(fe0), 0) << console_.text();
  // The notifier powers down and up.
  Fe_PMNotifier(fe0, 1);
  EXPECT_EQ(shared()->power, FE_POWER_OFF);
  Fe_PMNotifier(fe0, 2);
  EXPECT_EQ(shared()->power, FE_POWER_ON);
  // Checks that the component table leads to this notifier, since the calls above reach it
  // directly.
  EXPECT_EQ(HwlComponentTable[HWL_FE].notifier, Fe_PMNotifier);
}

TEST_F(Fe, DriverItemsPassExactSizes) {
  add_source(kHz57);
  HWL_HANDLE fe = open(0);
  uint8_t record[160] = {};
  EXPECT_EQ(HwlFe_SetExtendedConfig(fe, 36, 4, record), 26) << "opened only";
  ASSERT_EQ(HwlFe_Init(fe), 0);
  const struct {
    // The cases sit just outside the limits: 31 is one below the first config item, 48 one above
    // the last, and 67 one byte short of the 68 that item 37 needs.
    uint32_t item, size;
    int answer;
  } refused[] = {{31, 100, 7}, {48, 100, 7}, {37, 67, 7}};
  for (const auto& c : refused) {
    EXPECT_EQ(HwlFe_SetExtendedConfig(fe, c.item, c.size, record), c.answer) << c.item << "/" << c.size;
  }
  EXPECT_EQ(HwlFe_SetExtendedConfig(fe, 36, 4, nullptr), 1);
  g_last_config = {};
  const uint32_t value = 1;
  std::memcpy(record, &value, 4);
  // The demodulator serves no item 4, but the 4 bytes went to it.
  EXPECT_EQ(HwlFe_SetExtendedConfig(fe, 36, 100, record), HWL_FE_ERROR_FRAMEWORK);
  EXPECT_TRUE(console_.contains("HwlFe_SetExtendedConfig: scdSetConfig returned error 3!\n"));
  // 36 less the first item, 32, is driver item 4. The caller offered 100 bytes, but the driver
  // gets the 4 that the table gives.
  EXPECT_EQ(g_last_config.item, 4u);
  EXPECT_EQ(g_last_config.size, 4u);
  EXPECT_EQ(g_last_config.first_word, 1u);
  EXPECT_EQ(HwlFe_SetExtendedConfig(fe, 42, 100, record), 0) << console_.text();
  EXPECT_EQ(g_last_config.item, 10u);
  // Item 42 becomes driver item 10 with 52 bytes, and this one the demodulator accepts.
  EXPECT_EQ(g_last_config.size, 52u);

  // Item 30 needs 76 bytes, so 75 is one short; item 33 is one past the last status item.
  EXPECT_EQ(HwlFe_GetExtendedStatus(fe, 30, 75, record), 7);
  EXPECT_EQ(HwlFe_GetExtendedStatus(fe, 33, 160, record), 7);
  // Clears the first word, which makes HwlFe_GetExtendedStatus replace it with all ones. That
  // value also keeps the wrapper's poll filter from dropping the call.
  std::memset(record, 0, sizeof record);
  ASSERT_EQ(HwlFe_GetExtendedStatus(fe, 29, 160, record), 0) << console_.text();
  EXPECT_EQ(g_last_status.item, 9u);
  EXPECT_EQ(g_last_status.size, 160u);
  EXPECT_EQ(g_last_status.first_word, 0xFFFFFFFFu);

  // Register and tuner access.
  uint8_t byte = 0;
  EXPECT_EQ(HwlFe_WriteTunerI2C(0xC0, 0, 0, 1, nullptr), 1);
  EXPECT_EQ(HwlFe_ReadTunerI2C(0xC0, 0, 0, 1, &byte), 0) << console_.text();
  // Register reads check the buffer before calling the driver, so a null one gives 1 and not a
  // framework error.
  EXPECT_EQ(HwlFe_ReadFeReg(fe, 0, 0xF024, 1, nullptr), 1);
  EXPECT_EQ(HwlFe_ReadFeReg(fe, 0, 0xF024, 1, &byte), 0) << console_.text();
  EXPECT_EQ(byte, chip::demod::peek(0xF024));
}

TEST_F(Fe, TheStatusThreadEndsWithinOnePeriodOfTheLastClose) {
  HWL_HANDLE fe = open(0);
  ASSERT_EQ(HwlFe_Init(fe), 0);
  ASSERT_EQ(HwlFe_SetCallbackFreq(fe, 100), 0);
  ASSERT_EQ(HwlFe_SetConfigCallback(fe, 12, EventLog::callback, nullptr), 0);
  uint32_t period = 0;
  ASSERT_EQ(HwlFe_GetCallbackFreq(fe, &period), 0);
  // The 100 set before the registration is gone: creating the thread resets the period to 10. A
  // period has to be set after the first registration to last.
  EXPECT_EQ(period, 10u);
  ASSERT_EQ(HwlFe_SetCallbackFreq(fe, 100), 0);
  ASSERT_EQ(HwlFe_GetCallbackFreq(fe, &period), 0);
  EXPECT_EQ(period, 100u);
  EXPECT_EQ(HwlFe_GetCallbackFreq(fe, nullptr), 1);
  auto* pc = reinterpret_cast<FeProcessContext*>(context_->fe);
  // Long enough for the thread to finish its 10 ms sleep and settle into 100 ms ones.
  ASSERT_TRUE(wait_until(pc::now_ns() + 250 * kMs)) << "the thread sleeps its new period";
  watch_late_sleeps(pc);
  const uint32_t before = watched_sleeps();
  // The close must find the thread asleep; only then does an unchanged sleep count show that it
  // ended on waking without starting another period.
  ASSERT_TRUE(wait_watched_thread_asleep());
  ASSERT_EQ(HwlFe_Close(fe), 0);
  // The loop tests the running flag before it sleeps, and the close clears that flag.
  EXPECT_EQ(watched_sleeps(), before) << "the thread ends at the end of its current period";
  EXPECT_EQ(pc->thread, nullptr);
  EXPECT_EQ(pc->ended, 1u);
  EXPECT_EQ(pc->lock, 0u);
  // The front end was initialised but not started, and the thread checks a receiver only in the
  // started state.
  EXPECT_TRUE(log_.codes().empty()) << "a receiver that is not started is never polled";
}

TEST_F(Fe, TheChipsLastCloseEndsTheStatusThreadOfAStartedFrontEnd) {
  add_source(kHz57);
  HWL_HANDLE fe = open(0);
  tune(fe, 57000);
  ASSERT_TRUE(log_.wait_for(2)) << "the thread at work: loss, then lock";
  auto* pc = reinterpret_cast<FeProcessContext*>(context_->fe);
  // Taken while the thread record still exists; after HwlClose the process context may no longer
  // be read.
  const VyrCore_TaskEntry status = VyrCore_HostTaskEntry(pc->thread);
  ASSERT_EQ(status, &Fe_CallbackFreqThread_Scd);
  EXPECT_EQ(VyrCore_HostTaskCount(status), 1);
  // Started, connected and open: the chip's last close ends the thread,
  // which would go on polling through the freed process context.
  ASSERT_EQ(HwlClose(context_), 0);
  // The context is gone with the close, so the fixture's pointer to it is cleared.
  context_ = nullptr;
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  // Counts live tasks by entry function, which needs nothing from the freed context.
  EXPECT_EQ(VyrCore_HostTaskCount(status), 0);
}

}  // namespace
}  // namespace fetest
