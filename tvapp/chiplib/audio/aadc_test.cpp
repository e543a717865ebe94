// The analogue TV-audio decoder on the host board with the sound block's
// SIF scene: opening with its engine set-up and monitor thread, the link to
// the I2S input, streaming with notifications, standard detection with the
// A2D converter's ownership, low power, the external codecs of name 2.
//
// Time: the board runs on the manual clock, and the monitor thread drives
// it: each of its sleeps moves the clock on, and a sleep of any other
// thread waits until the clock has passed its end (while no monitor thread
// runs, a sleep moves the clock itself and lasts a fifth of its length in
// real time). Every wait of a test is bounded.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/ext_sound_model.h"
#include "platform/chip/models/audio/sound_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// ---- Host commands as they reach the engine --------------------------------------------------------

struct Sent {
  // The sender is kept because the monitor thread can send commands of its own; sent() returns
  // just those of the calling test thread, so exact command lists don't depend on the monitor's
  // timing.
  pthread_t thread;
  AadcHostCommand command;  // as sent
};
std::mutex g_sent_mx;
std::vector<Sent> g_sent;

// ---- The clock driven by the monitor thread -------------------------------------------------------

std::atomic<AadcHandle*> g_driver{nullptr};
// Serialises clock advances, since a sleeper that gives up waiting can move the clock while the
// monitor thread does so too.
std::mutex g_advance_mx;

// The argument is in microseconds and pc::advance takes nanoseconds, the unit of pc::now_ns.
void advance_us(uint64_t us) {
  std::lock_guard<std::mutex> guard(g_advance_mx);
  pc::advance(us * 1000);
}

// Installed as the board's sleeper, so it runs on whichever thread sleeps. It picks one of three
// ways: the monitor advances the clock and returns at once, a thread without a live monitor
// advances it and pauses briefly, and any other thread waits for the monitor to carry the clock
// past its end.
void driven_sleep(uint32_t us) {
  pthread_testcancel();  // a sleep is where a thread can be ended
  AadcHandle* h = g_driver.load();
  // The thread field can change while another thread is in here, so it is read once, atomically,
  // and both checks below use that one value. A null g_driver counts as no monitor.
  VyrCore_TaskId monitor = h ? __atomic_load_n(&h->thread, __ATOMIC_ACQUIRE) : nullptr;
  if (monitor && VyrCore_TaskIsCaller(monitor)) {
    advance_us(us);
    return;
  }
  if (!monitor) {
    // No thread drives the clock: this sleep moves it, and takes a fifth of
    // its length in real time so that a thread being stopped gets to run.
    advance_us(us);
    // The clock step is us * 1000 ns and the pause us * 200 ns, so a 10 ms sleep costs 2 ms of
    // real time. tv_nsec has to stay below 1,000,000,000, which holds for sleeps shorter than 5 s.
    const timespec pause = {0, static_cast<long>(us) * 200};
    nanosleep(&pause, nullptr);
    return;
  }
  const uint64_t until = pc::now_ns() + uint64_t{us} * 1000;
  // At most 40000 pauses of 50 us, about 2 s of real time or somewhat more, so a monitor that has
  // stopped sleeping can't hang the test.
  for (int i = 0; i < 40000 && pc::now_ns() < until; ++i) {
    const timespec pause = {0, 50000};
    nanosleep(&pause, nullptr);
  }
  const uint64_t now = pc::now_ns();
  // After the bounded wait the sleeper moves the clock over the rest itself. The division rounds
  // up so that the sleep is never short: 1500 ns left become 2 us, not 1.
  if (now < until) advance_us((until - now + 999) / 1000);
}

// One notification as on_info received it, with the value copied out of the pointer it was given.
struct Event {
  void* user;
  uint32_t instance, kind, value;
};

// Fixture for the decoder tests. It routes sleeps through driven_sleep, starts with an empty
// command list and sound scene, and closes whatever handles a test leaves in h1_ and h2_.
class Aadc : public audiotest::AudioBoard {
 protected:
  void SetUp() override {
    AudioBoard::SetUp();
    {
      std::lock_guard<std::mutex> guard(g_sent_mx);
      g_sent.clear();
    }
    VyrCore_HostSetSleeper(driven_sleep);
    chip::sound::clear_scene();
  }
  void TearDown() override {
    // Opens are counted and each needs its own close, so a handle is closed until its type word is
    // gone. This reads the record after the last close, so a test that closes the whole chip has
    // to clear h1_ or h2_ first. g_driver is still set here, which lets the monitor go on driving
    // the clock while it is being stopped.
    for (HWL_HANDLE h : {h1_, h2_}) {
      while (h && static_cast<AadcHandle*>(h)->type_word == kAadcTypeWord) HwlAadc_Close(h);
    }
    // Cleared before the board goes down, because driven_sleep reads the handle record through it.
    g_driver = nullptr;
    chip::sound::clear_scene();
    AudioBoard::TearDown();
  }
  // Opens in shared mode and remembers the handle for TearDown. The 9 in `existed` is neither 0
  // nor 1, so a flag that the open left unwritten would show up in the caller's check.
  HWL_HANDLE open(uint32_t name = HWL_AADC_0, const AadcInitParams* init = nullptr, uint32_t* exist = nullptr) {
    HWL_HANDLE h = nullptr;
    uint32_t existed = 9;
    EXPECT_EQ(HwlAadc_Open(&h, context_, name, HWL_MODE_SHARED, &existed, init), 0) << console();
    if (exist) *exist = existed;
    (name == HWL_AADC_0 ? h1_ : h2_) = h;
    // Set after the open has returned, so sleeps during the first open move the clock themselves.
    // The other name gets no driver, as it runs no monitor thread.
    if (name == HWL_AADC_0) g_driver = static_cast<AadcHandle*>(h);
    return h;
  }
  // The commands this thread sent since the last call.
  static std::vector<AadcHostCommand> sent() {
    // The list is emptied of every thread's entries, not just the returned ones. Calling this and
    // dropping the result therefore opens a fresh window for the next check, as many tests do.
    std::lock_guard<std::mutex> guard(g_sent_mx);
    std::vector<AadcHostCommand> out;
    for (const Sent& s : g_sent) {
      if (pthread_equal(s.thread, pthread_self())) out.push_back(s.command);
    }
    g_sent.clear();
    return out;
  }
  static std::vector<uint32_t> ids(const std::vector<AadcHostCommand>& commands) {
    std::vector<uint32_t> out;
    for (const AadcHostCommand& c : commands) out.push_back(c.id);
    return out;
  }
  // Gives the first match or null. The pointer leads into the caller's vector and is valid only
  // until that vector is changed or destroyed.
  static const AadcHostCommand* find(const std::vector<AadcHostCommand>& commands, uint32_t id) {
    for (const AadcHostCommand& c : commands) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
  // Waits, 10 ms of board time at a time, up to `ms`, until `done`.
  template <typename F>
  static bool wait_for(F done, uint32_t ms) {
    // With ms = 500 there are at most 50 sleeps. The condition is looked at once more after the
    // last one, so a change during that sleep still counts.
    for (uint32_t t = 0; t < ms && !done(); t += 10) VyrCore_Sleep(10);
    return done();
  }
  // Notification callback; `user` is the fixture passed to HwlAadc_InfoNotify. The lock is shared
  // with got_status, which the test thread calls while notifications may still come in.
  static void on_info(void* user, uint32_t instance, uint32_t kind, uint32_t* value) {
    auto* self = static_cast<Aadc*>(user);
    std::lock_guard<std::mutex> guard(self->events_mx_);
    self->events_.push_back({user, instance, kind, *value});
  }
  // True if a single status event carried all of `bits`; bits spread over several events don't add
  // up. Events are never cleared within a test, so once true it stays true, and a false result
  // means that no event so far had them.
  bool got_status(uint32_t bits) {
    std::lock_guard<std::mutex> guard(events_mx_);
    for (const Event& e : events_) {
      if (e.kind == HWL_AADC_INFO_STATUS && (e.value & bits) == bits) return true;
    }
    return false;
  }
  static AadcInstance* inst(HWL_HANDLE h) { return static_cast<AadcHandle*>(h)->instance; }
  static AadcHandle* rec(HWL_HANDLE h) { return static_cast<AadcHandle*>(h); }
  // Picks the converter ownership calls out of the step journal, in order. The tests read words[1]
  // as the owner, words[2] as the source and words[3] as 1 for taking and 0 for giving back.
  // steps::clear() before the action limits the result to that action.
  static std::vector<steps::Entry> a2d_calls() {
    std::vector<steps::Entry> all(steps::kMaxEntries), out;
    // The buffer has room for the largest journal and is then cut to the number of entries really
    // copied.
    all.resize(steps::entries(all.data(), all.size()));
    for (const steps::Entry& e : all) {
      if (std::string(e.name) == "Fw_SetA2DOwner") out.push_back(e);
    }
    return out;
  }

  HWL_HANDLE h1_ = nullptr;
  HWL_HANDLE h2_ = nullptr;
  std::mutex events_mx_;
  std::vector<Event> events_;
};

// A scene with one carrier at 4.5 MHz. A pilot_level of 0 gives the scene without a pilot, and the
// detection test replaces the carriers and keeps the rest.
chip::sound::SifScene BtscScene(uint32_t pilot_level) {
  chip::sound::SifScene s{};
  s.carriers[0] = {4500000, 10000, 0};
  s.carrier_count = 1;
  s.pilot_level = pilot_level;
  s.pilot_hz = 15734;
  s.sap_hz = 78671;
  s.sif_level = 60;
  s.error_hz_per_unit = 0.000062807;
  return s;
}

// ---- Life cycle -------------------------------------------------------------------------------------

TEST_F(Aadc, OpenSetsTheEngineUpAndOneMonitorThreadServesEveryOpenOfTheProcess) {
  uint32_t exist = 9;
  HWL_HANDLE h = open(HWL_AADC_0, nullptr, &exist);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(exist, 0u);
  const std::vector<AadcHostCommand> init = sent();
  // The order counts as well as the set. Elsewhere in these tests 5 carries the standard, 21 the
  // I2S format, 13 the volume and 15 the ramping.
  EXPECT_EQ(ids(init), (std::vector<uint32_t>{0, 5, 21, 19, 13, 15}));
  EXPECT_EQ(find(init, 5)->p[0], 1u);
  EXPECT_EQ(find(init, 21)->p[0], 16u);
  EXPECT_EQ(find(init, 21)->p[1], 32u);
  EXPECT_EQ(find(init, 13)->p[0], 128u);
  EXPECT_EQ(find(init, 15)->p[0], 1u) << "ramping off";
  // The open returns before the monitor has necessarily run, so the test waits for its alive mark
  // before it looks at the thread.
  ASSERT_TRUE(wait_for([&] { return rec(h)->alive == 1; }, 500));
  const VyrCore_TaskId thread = rec(h)->thread;
  int priority = 0;
  ASSERT_EQ(VyrCore_HostTaskPriority(thread, &priority), 0);
  EXPECT_EQ(priority, 40);

  // The second open goes past the fixture's open(), since h1_ already holds this handle; it adds
  // one to the open count and must give back the same record.
  HWL_HANDLE again = nullptr;
  ASSERT_EQ(HwlAadc_Open(&again, context_, HWL_AADC_0, HWL_MODE_SHARED, &exist, nullptr), 0);
  EXPECT_EQ(again, h);
  EXPECT_EQ(exist, 1u);
  EXPECT_TRUE(sent().empty()) << "the engine is set up once";
  EXPECT_EQ(rec(h)->thread, thread);
  HWL_HANDLE excl = nullptr;
  EXPECT_EQ(HwlAadc_Open(&excl, context_, HWL_AADC_0, HWL_MODE_EXCLUSIVE, &exist, nullptr), HWL_ERROR_NOT_SHARED);
  // Two, not three: the refused exclusive open leaves the count as it was.
  EXPECT_EQ(inst(h)->open_count, 2u);

  EXPECT_EQ(HwlAadc_Close(h), 0);
  EXPECT_EQ(rec(h)->alive, 1u) << "the second close stops the thread, not the first";
  EXPECT_EQ(HwlAadc_Close(h), 0);
  EXPECT_EQ(rec(h)->alive, 0u);
  EXPECT_EQ(rec(h)->thread, nullptr);
  EXPECT_EQ(ids(sent()), (std::vector<uint32_t>{2}));
  // The instance record can still be read after the last close because the chip context stays
  // open; it now shows low power, and the handle itself is no longer accepted.
  EXPECT_EQ(inst(h)->open_count, 0u);
  EXPECT_EQ(inst(h)->low_power, 1u);
  EXPECT_EQ(HwlAadc_Close(h), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(Aadc, InitialisationFlagsChooseAutoMuteAndRamping) {
  HWL_HANDLE h = nullptr;
  uint32_t exist = 0;
  // Either flag value makes the open fail with its own error and leaves the handle null, so there
  // is nothing to close after the loop.
  for (uint32_t flags : {8u, 2u}) {
    AadcInitParams p{};
    p.flags = flags;
    EXPECT_EQ(HwlAadc_Open(&h, context_, HWL_AADC_0, HWL_MODE_SHARED, &exist, &p),
              flags == 8 ? HWL_ERROR_INVALID_PARAMETER : HWL_ERROR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(h, nullptr);
  }
  AadcInitParams p{};
  // 5 sets bits 0 and 2 together, and the checks below find both auto mute and ramping on. The
  // default open sends 1 as the first parameter of command 15, while this one sends 0.
  p.flags = 5;
  h = open(HWL_AADC_0, &p);
  const std::vector<AadcHostCommand> init = sent();
  ASSERT_NE(find(init, 19), nullptr);
  EXPECT_EQ(find(init, 19)->p[0], 256u);
  EXPECT_EQ(find(init, 19)->p[1], 512u);
  EXPECT_EQ(find(init, 15)->p[0], 0u);
  EXPECT_EQ(find(init, 15)->p[1], 128u);
  uint32_t value = 9;
  EXPECT_EQ(HwlAadc_GetConfig(h, 2, &value), 0);
  EXPECT_EQ(value, 1u) << "auto mute";
  EXPECT_EQ(HwlAadc_GetConfig(h, HWL_AADC_CONFIG_OPTION_VOLUME_RAMPING, &value), 0);
  EXPECT_EQ(value, 1u);
}

// ---- Streaming ----------------------------------------------------------------------------------------

TEST_F(Aadc, ConnectedToTheI2sInputItStreamsAndReportsThePilot) {
  HWL_HANDLE in = nullptr;
  ASSERT_EQ(HwlI2SI_Open(&in, context_, HWL_I2SI_0, HWL_MODE_SHARED, nullptr), 0);
  HWL_HANDLE h = open();
  sent();
  EXPECT_EQ(HwlAadc_StartTransfer(h, 1), HWL_ERROR_FIRMWARE) << "no sampling rate yet: the engine refuses";
  EXPECT_EQ(inst(h)->streaming, 0u);

  // Just the next request is refused, so the same connect succeeds when it is repeated.
  audiotest::refuse_requests(1);
  EXPECT_NE(HwlAadc_Connect(h, HWL_I2SI, in), 0);
  EXPECT_EQ(rec(h)->connected, 0u) << "a refused route leaves the decoder unconnected";
  ASSERT_EQ(HwlAadc_Connect(h, HWL_I2SI, in), 0) << console();
  EXPECT_EQ(rec(h)->connected, 1u);

  // Drops the commands recorded so far, so that the rate change is seen alone.
  sent();
  ASSERT_EQ(HwlAadc_SetSamplingRate(h, 3, HWL_AADC_CLOCK_MULTIPLE_256), 0);
  const std::vector<AadcHostCommand> rate = sent();
  EXPECT_EQ(ids(rate), (std::vector<uint32_t>{9}));
  // The engine's rate code is one above the host's: 3 is sent as 4 here, and 4 as 5 in the restart
  // test.
  EXPECT_EQ(rate[0].p[0], 4u);
  // A rate change reaches the shared records of all three I2S outputs, not just one.
  for (uint32_t output = 1; output <= 3; ++output) {
    EXPECT_EQ(I2so_SharedRecord(context_->frame, output)->fs_code, 6u) << output;
  }

  chip::sound::set_scene(BtscScene(0));
  ASSERT_EQ(HwlAadc_InfoNotify(h, on_info, this, 2), 0);
  ASSERT_EQ(HwlAadc_StartTransfer(h, HWL_AADC_HW_AUDIO_DEMOD_TO_I2S), 0) << console();
  // A first start sends 3 and 33 ahead of 11, which starts the engine. The restarts tested further
  // down leave those two out and repeat 11, 34 and 7, where 7 carries the mode.
  EXPECT_EQ(ids(sent()), (std::vector<uint32_t>{3, 33, 11, 34, 7}));
  EXPECT_EQ(inst(h)->streaming, 1u);
  ASSERT_TRUE(wait_for([&] { return got_status(1u << 3); }, 10000)) << "SC1 is received";
  // Checked before the scene gets its pilot: no status event up to now may have had bit 1.
  EXPECT_FALSE(got_status(1u << 1));
  chip::sound::set_scene(BtscScene(3000));
  // Both bits have to be in one event. The earlier events had bit 3 without bit 1, so they can't
  // satisfy this wait.
  ASSERT_TRUE(wait_for([&] { return got_status(1u << 3 | 1u << 1); }, 10000)) << "the pilot appears";
  {
    std::lock_guard<std::mutex> guard(events_mx_);
    EXPECT_EQ(events_.back().user, this);
    EXPECT_EQ(events_.back().instance, 0x20000u);
  }

  // A mode the engine did not take is not kept.
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 1), 0);
  // The refusal must come before the record is touched: by_input[0] still holds stereo, and the
  // same call with mode 1 after leaving low power does change it.
  EXPECT_EQ(HwlAadc_SetMode(h, 4), HWL_ERROR_POWER_STANDBY);
  EXPECT_EQ(inst(h)->by_input[0], HWL_AADC_MODE_STEREO);
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 2), 0);
  uint32_t mode = 0;
  ASSERT_EQ(HwlAadc_SetMode(h, 1), 0);
  EXPECT_EQ(inst(h)->by_input[0], 1u);
  // The mode belongs to the input and not to the running transfer, so it reads back as 1 after the
  // stop.
  EXPECT_EQ(HwlAadc_StopTransfer(h, 1), 0);
  EXPECT_EQ(HwlAadc_GetMode(h, &mode), 0);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(HwlAadc_Disconnect(h, HWL_I2SI, in), 0);
  EXPECT_EQ(rec(h)->connected, 0u);
  EXPECT_EQ(HwlAadc_Close(h), 0);
  EXPECT_EQ(HwlI2SI_Close(in), 0);
}

// ---- Standard detection --------------------------------------------------------------------------------

TEST_F(Aadc, DetectionWaitsForTheDecisionAndGivesTheConverterBack) {
  // The three carriers at 5.5, 6.0 and 6.5 MHz have second values of 3000, 9000 and 2000. The one
  // at 6.0 MHz stands out, and the expected answer is standard 12.
  chip::sound::SifScene s = BtscScene(0);
  s.carriers[0] = {5500000, 3000, 0};
  s.carriers[1] = {6000000, 9000, 0};
  s.carriers[2] = {6500000, 2000, 0};
  s.carrier_count = 3;
  chip::sound::set_scene(s);
  HWL_HANDLE h = open();
  uint32_t standard = 0;
  ASSERT_EQ(HwlAadc_DetectStandard(h, &standard), 0) << console();
  EXPECT_EQ(standard, 12u);
  EXPECT_TRUE(a2d_calls().empty()) << "the tuner's SIF needs no converter";

  // Input 5 takes its converter (source 0) for the detection; the monitor
  // gives it back with the result.
  ASSERT_EQ(HwlAadc_SetInput(h, 5), 0);
  steps::clear();
  ASSERT_EQ(HwlAadc_DetectStandard(h, &standard), 0);
  EXPECT_EQ(standard, 12u);
  // Exactly one take and one release: owner kAadcA2dOwner, source 0, flag 1, and then flag 0.
  std::vector<steps::Entry> calls = a2d_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].words[1], kAadcA2dOwner);
  EXPECT_EQ(calls[0].words[2], 0u);
  EXPECT_EQ(calls[0].words[3], 1u);
  EXPECT_EQ(calls[1].words[3], 0u);

  // A busy converter is answered as it comes; an engine that refuses the
  // input gets no converter held.
  steps::clear();
  // The next ownership call answers 23, and the detection has to return that same number without
  // having sent the engine a command.
  steps::answer_once("Fw_SetA2DOwner", 23);
  sent();
  EXPECT_EQ(HwlAadc_DetectStandard(h, &standard), 23);
  EXPECT_TRUE(sent().empty());
  ASSERT_EQ(HwlAadc_SetSamplingRate(h, 3, 0), 0);
  // Starting the engine directly leaves the decoder's own streaming record unset. The detection
  // therefore doesn't stop at HWL_ERROR_STILL_STREAMING, as it does after HwlAadc_StartTransfer
  // below, but gets as far as the engine's refusal with the converter already taken.
  AadcHostCommand start = {11, {}};
  ASSERT_EQ(DbgAadc_SendHostCommand(h, &start), 0);
  steps::clear();
  EXPECT_EQ(HwlAadc_DetectStandard(h, &standard), HWL_ERROR_FIRMWARE);
  calls = a2d_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].words[3], 0u) << "released";
  // Stops the engine the same direct way, so that the streaming part below begins from a stopped
  // one.
  AadcHostCommand stop = {12, {}};
  ASSERT_EQ(DbgAadc_SendHostCommand(h, &stop), 0);

  // Streaming from input 5 holds the converter until the stop; a start
  // the engine does not take gives it back.
  steps::clear();
  ASSERT_EQ(HwlAadc_StartTransfer(h, 1), 0);
  ASSERT_EQ(HwlAadc_StopTransfer(h, 1), 0);
  calls = a2d_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].words[3], 1u);
  EXPECT_EQ(calls[1].words[3], 0u);
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 1), 0);
  steps::clear();
  // The converter is taken before the engine is asked, so the failed start must show two calls,
  // the second a release.
  EXPECT_EQ(HwlAadc_StartTransfer(h, 1), HWL_ERROR_POWER_STANDBY);
  calls = a2d_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].words[3], 0u);
  EXPECT_EQ(inst(h)->streaming, 0u);
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 2), 0);

  // A running transfer blocks both detection and a change of input; each is refused with the same
  // error and the transfer goes on until the stop.
  ASSERT_EQ(HwlAadc_SetInput(h, 6), 0);
  ASSERT_EQ(HwlAadc_StartTransfer(h, 1), 0);
  EXPECT_EQ(HwlAadc_DetectStandard(h, &standard), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlAadc_SetInput(h, 5), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlAadc_StopTransfer(h, 1), 0);
  // The engine takes register offsets inside the sound block only.
  EXPECT_EQ(DbgAadc_SetRegister(h, 0x94, 0x55), 0);
  // Offset 0x94 lands at chip address 0x8C94, so offsets count from 0x8C00. Offset 0x1B8 is
  // already refused.
  EXPECT_EQ(chip::reg_peek(0x8C94), 0x55u);
  EXPECT_EQ(DbgAadc_SetRegister(h, 0x1B8, 1), HWL_ERROR_FIRMWARE);
}

// ---- Settings -------------------------------------------------------------------------------------------

TEST_F(Aadc, StandardAndRateChangesRestartAStreamingEngine) {
  HWL_HANDLE h = open();
  ASSERT_EQ(HwlAadc_SetSamplingRate(h, 3, 0), 0);
  // 0 and 5 are both outside the accepted rates; 1, 3 and 4 are taken in these tests.
  EXPECT_EQ(HwlAadc_SetSamplingRate(h, 0, 0), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlAadc_SetSamplingRate(h, 5, 0), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlAadc_StartTransfer(h, 1), 0);
  sent();
  ASSERT_EQ(HwlAadc_SetStandard(h, 12), 0);
  std::vector<AadcHostCommand> c = sent();
  // The standard can't be changed on the run: stop (12), new standard (5), start (11), then 34 and
  // the mode (7) again. A rate change follows the same path with 9 in place of 5.
  EXPECT_EQ(ids(c), (std::vector<uint32_t>{12, 5, 11, 34, 7}));
  EXPECT_EQ(find(c, 5)->p[0], 12u);
  EXPECT_EQ(find(c, 7)->p[0], HWL_AADC_MODE_STEREO);
  ASSERT_EQ(HwlAadc_SetSamplingRate(h, 4, 0), 0);
  c = sent();
  EXPECT_EQ(ids(c), (std::vector<uint32_t>{12, 9, 11, 34, 7}));
  EXPECT_EQ(find(c, 9)->p[0], 5u);
  // Rate 4 is recorded as kI2soFsOther, unlike rate 3, which gave code 6.
  EXPECT_EQ(I2so_SharedRecord(context_->frame, 2)->fs_code, kI2soFsOther);
  uint32_t value = 9;
  EXPECT_EQ(HwlAadc_GetConfig(h, 23, &value), 0);
  ASSERT_EQ(HwlAadc_StopTransfer(h, 1), 0);
  sent();
  ASSERT_EQ(HwlAadc_SetStandard(h, 1), 0);
  EXPECT_EQ(ids(sent()), (std::vector<uint32_t>{5})) << "a stopped engine only takes the standard";
  EXPECT_EQ(HwlAadc_SetStandard(h, 21), HWL_ERROR_INVALID_PARAMETER);
  // Config 23 can be read only while streaming. The failing read also sets the value to 0, so a
  // caller never keeps an old reading.
  EXPECT_EQ(HwlAadc_GetConfig(h, 23, &value), HWL_ERROR_NEEDS_STREAMING);
  EXPECT_EQ(value, 0u);

  // Sources of the converter inputs, and the I2S format.
  EXPECT_EQ(HwlAadc_SetConfig(h, 25, 5 | 3 << 8), HWL_ERROR_INVALID_PARAMETER);
  // The low byte names the input and the next byte its source: 7 | 2 << 8 is 0x207, input 7 from
  // source 2.
  ASSERT_EQ(HwlAadc_SetConfig(h, 25, 7 | 2 << 8), 0);
  ASSERT_EQ(HwlAadc_SetConfig(h, 25, 5 | 1 << 8), 0);
  EXPECT_EQ(HwlAadc_GetConfig(h, 25, &value), 0);
  // Reading packs the sources without the input numbers: input 5's source 1 in the low byte and
  // input 7's source 2 in the next, 0x201 in all.
  EXPECT_EQ(value, 1u | 2u << 8);
  sent();
  EXPECT_EQ(HwlAadc_SetupI2SPort(h, 2, 0, 0), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlAadc_SetupI2SPort(h, 13, 0, 5), 0);
  c = sent();
  ASSERT_EQ(ids(c), (std::vector<uint32_t>{21}));
  EXPECT_EQ(c[0].p[0], 24u);
  EXPECT_EQ(c[0].p[1], 32u);
  // The accepted format is kept; the refused format 2 above sent no command, as the list holds a
  // single 21.
  EXPECT_EQ(inst(h)->i2s_format, 13u);
}

TEST_F(Aadc, TheExternalPathKeepsRecordsOnly) {
  HWL_HANDLE h = open(HWL_AADC_1);
  sent();
  uint32_t value = 0;
  EXPECT_EQ(HwlAadc_SetVolume(h, 40, 0, 0), 0);
  EXPECT_EQ(HwlAadc_SetMode(h, 1), 0);
  EXPECT_EQ(HwlAadc_GetMode(h, &value), 0);
  // The mode set just above isn't what is read: this path answers 4. The input, in contrast, reads
  // back as it was set.
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(HwlAadc_SetInput(h, 9), 0);
  EXPECT_EQ(HwlAadc_GetInput(h, &value), 0);
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(HwlAadc_SetConfig(h, 0, 1), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlAadc_GetConfig(h, 24, &value), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlAadc_StartTransfer(h, 1), 0);
  EXPECT_EQ(inst(h)->streaming, 1u);
  EXPECT_EQ(HwlAadc_StopTransfer(h, 1), 0);
  EXPECT_EQ(HwlAadc_SetSamplingRate(h, 1, 0), 0);
  // The shared output record is updated on this path too, though no command goes to the engine.
  EXPECT_EQ(I2so_SharedRecord(context_->frame, 3)->fs_code, kI2soFs32000);
  EXPECT_TRUE(sent().empty()) << "no engine behind name 2";
  EXPECT_EQ(rec(h)->thread, nullptr);
}

// ---- Low power -------------------------------------------------------------------------------------------

TEST_F(Aadc, InLowPowerTheEngineIsLeftAloneAndCloseEndsTheSilentThread) {
  HWL_HANDLE h = open();
  ASSERT_TRUE(wait_for([&] { return rec(h)->alive == 1; }, 500));
  sent();
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 1), 0);
  AadcHostCommand volume = {13, {40, 0, 0, 0}};
  EXPECT_EQ(DbgAadc_SendHostCommand(h, &volume), HWL_ERROR_POWER_STANDBY);
  EXPECT_EQ(HwlAadc_SetVolume(h, 40, 0, 0), HWL_ERROR_POWER_STANDBY);
  EXPECT_EQ(inst(h)->volume, 128u);
  EXPECT_TRUE(sent().empty());
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 2), 0);
  EXPECT_EQ(HwlAadc_SetVolume(h, 40, 0, 0), 0);
  ASSERT_EQ(HwlAadc_SetLowPowerState(h, 1), 0);
  EXPECT_EQ(HwlAadc_SetLowPowerState(h, 3), 5);
  // Two of the thread's sleeps later it has seen the low power and only
  // waits, no longer looking at its run flag.
  VyrCore_Sleep(2 * kAadcMonitorPeriodMs);

  // Taken on the board's clock. The close polls 50 times for 10 ms, so at least 500,000,000 ns
  // must pass on it.
  const uint64_t before = pc::now_ns();
  EXPECT_EQ(HwlAadc_Close(h), HWL_ERROR_CORE_DRIVER);
  EXPECT_GE(pc::now_ns() - before, 500000000u) << "50 polls of 10 ms";
  EXPECT_TRUE(printed("HwlAadc_Close(), Monitor thread is not responding!\n"));
  // The close reports the error but still finishes: count, thread and type word are all cleared,
  // so TearDown doesn't try to close this handle again.
  EXPECT_EQ(inst(h)->open_count, 0u);
  EXPECT_EQ(rec(h)->thread, nullptr);
  EXPECT_EQ(rec(h)->type_word, 0u);
}

TEST_F(Aadc, TheChipsLastCloseEndsTheMonitorOfAHandleLeftOpen) {
  HWL_HANDLE h = open();
  ASSERT_TRUE(wait_for([&] { return rec(h)->alive == 1; }, 500));
  // The entry point is fetched while the record exists. It lets the threads be counted after the
  // handle record has been freed.
  const VyrCore_TaskEntry monitor = VyrCore_HostTaskEntry(rec(h)->thread);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 1);
  // The handle stays open: the chip's last close ends the thread, which
  // would go on reading the freed handle record and frame block.
  g_driver = nullptr;
  // Without this TearDown would read the type word of a freed record. With g_driver cleared as
  // well, a sleeping monitor moves the clock itself and still passes the cancellation point in
  // driven_sleep.
  h1_ = nullptr;
  ASSERT_EQ(HwlClose(context_), 0);
  context_ = nullptr;
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 0);
}

// ---- The external codecs of name 2 ---------------------------------------------------------------------

TEST_F(Aadc, TheExternalCodecsAreSetUpOverI2c) {
  HWL_HANDLE h = open(HWL_AADC_1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HwlAadc_AK5365Init(h, 6), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlAadc_AK5365Init(h, 3), 0);
  chip::I2cTransaction t[8];
  int copied = 0;
  // There is room for eight transactions though four are expected, and the returned count shows
  // any extra write.
  ASSERT_EQ(chip::ext_sound::transactions(chip::ext_sound::ExtSoundDevice::kAk5365, t, 8, 0, &copied), 4u);
  // Each write is the address byte, the register and the value. Register 0 is set to 0 before
  // register 1 is written and to 1 after it, so the order is part of the check.
  const uint8_t expected[4][3] = {{0x26, 0, 0}, {0x26, 1, 3}, {0x26, 0, 1}, {0x26, 2, 8}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(t[i].count, 3u) << i;
    EXPECT_EQ(std::vector<uint8_t>(t[i].bytes, t[i].bytes + 3), std::vector<uint8_t>(expected[i], expected[i] + 3))
        << i;
  }
  EXPECT_EQ(chip::ext_sound::read_register(chip::ext_sound::ExtSoundDevice::kAk5365, 1), 3u);

  const uint32_t bus = VyrCore_I2cOpen(0, 0, 100000, 500);
  ASSERT_NE(bus, 0u);
  // One failed start must fail one write. Were the write repeated internally, the first call would
  // return 0; instead the error comes back and the next call succeeds.
  chip::ext_sound::fail_starts(chip::ext_sound::ExtSoundDevice::kAk5365, 1);
  EXPECT_EQ(Aadc_I2cWriteRegister(bus, 0, 0), HWL_ERROR_EXTERNAL_AUDIO);
  EXPECT_EQ(Aadc_I2cWriteRegister(bus, 0, 0), 0);
  VyrCore_I2cClose(bus);

  EXPECT_EQ(HwlAadc_TDA9850Init(h), 0);
  EXPECT_EQ(chip::ext_sound::read_register(chip::ext_sound::ExtSoundDevice::kTda9850, 6), 0x40u);
  // A single failed start is enough to make the whole initialisation report the error.
  chip::ext_sound::fail_starts(chip::ext_sound::ExtSoundDevice::kTda9850, 1);
  EXPECT_EQ(HwlAadc_TDA9850Init(h), HWL_ERROR_EXTERNAL_AUDIO);

  // Both names are open at once here. The argument 3 was accepted for name 2, so the refusal is
  // about the name; notifications are refused the other way round, on name 2.
  HWL_HANDLE h1 = open(HWL_AADC_0);
  EXPECT_EQ(HwlAadc_AK5365Init(h1, 3), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlAadc_InfoNotify(h, on_info, this, 1), HWL_ERROR_INVALID_NAME);
}

}  // namespace

// Every host command is recorded, as sent, with its thread.
VYR_STANDIN(int, Adec_HostCommand, (const AdecEngineContext* context, AadcHostCommand* command)) {
  // The command is copied before the real function gets the pointer, so the record keeps what was
  // sent even if the engine writes into it, and commands the engine refuses are recorded too. A
  // null command is passed on without a record.
  if (command) {
    std::lock_guard<std::mutex> guard(g_sent_mx);
    g_sent.push_back({pthread_self(), *command});
  }
  // The lock has been released by now, so the engine never runs while g_sent_mx is held and a test
  // can read the list meanwhile.
  return VYR_REAL(Adec_HostCommand)(context, command);
}
