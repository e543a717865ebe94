// The demultiplexer's instances, input, pipe and PID filters, and its
// scrambling detection, on the host board.
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/chip/models/transport/ca_model.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace dmxtest {
namespace {

using DmxInstances = DmxBoard;

// Whether the shared pipe runs, as the processor answers a start of its
// own (23 while it runs; a pipe it started is stopped again).
bool pipe_running() {
  HWL_HANDLE pipe = DMX_GetPipeHandle(0);
  const int r = HwlTspf_StartPipe(pipe);
  if (r == 0) HwlTspf_StopPipe(pipe);
  // Any other result, a different error included, also reads as not running.
  return r == HWL_TSPF_ERROR_ALREADY_STARTED;
}

// The handles show their layout here: instance 0 answers 0x0010 and instance 4 answers 0x0410, so
// the index sits from bit 8 upwards above a constant 0x10. Opens of one instance are counted, and
// the context lives until the last count is gone.
TEST_F(DmxInstances, OpenCloseAndHandles) {
  uint32_t h = 0, again = 0;
  EXPECT_EQ(DMX_Close(0x0010), DMX_ERROR_NOT_OPEN) << "before the first open";
  ASSERT_EQ(DMX_Open(0, &h, 1, 2, 1), 0);
  EXPECT_EQ(h, 0x0010u);
  ASSERT_EQ(DMX_Open(0, &again, 1, 2, 1), 0);
  EXPECT_EQ(again, 0x0010u);
  EXPECT_EQ(gpDMX->instanceContext[0].refCount, 2);
  // A refused re-open must not add to the count, or the two closes at the end would leave the
  // context standing.
  EXPECT_EQ(DMX_Open(0, &again, 1, 2, 0), DMX_ERROR_OPEN_REFUSED) << "an unshared re-open";

  uint32_t four = 0;
  EXPECT_EQ(DMX_Open(4, &four, 1, 2, 1), DMX_ERROR_OPEN_REFUSED);
  // The handle is written even though the open is refused, so a caller has to judge by the result
  // and not by the handle.
  EXPECT_EQ(four, 0x0410u);
  uint32_t two = 0;
  ASSERT_EQ(DMX_Open(2, &two, 1, 2, 1), 0);
  EXPECT_EQ(DMX_Open(2, &two, 1, 2, 1), DMX_ERROR_OPEN_REFUSED) << "an instance with only a mutex";
  const DmxKeyRecord key = {1, 8, "12345678"};
  EXPECT_EQ(DMX_SetControlWord(two, 1, &key), DMX_ERROR_NO_DESCRAMBLER);
  // The model's load count is compared with an earlier reading, because its absolute value depends
  // on what ran before.
  const uint32_t loads = chip::ca::cw_loads();
  EXPECT_EQ(DMX_SetControlWord(h, 0, &key), 0);
  EXPECT_EQ(chip::ca::cw_loads(), loads) << "kind 0 loads nothing";
  EXPECT_EQ(DMX_SetControlWord(h, 1, &key), 0);
  EXPECT_GT(chip::ca::cw_loads(), loads);
  const DmxControlWord& cw = gpDMX->instanceContext[0].graph.controlWord;
  EXPECT_EQ(cw.descriptor[0], 1u);
  EXPECT_EQ(cw.descriptor[1], 2u);
  EXPECT_EQ(cw.descriptor[2], 1u);
  EXPECT_EQ(cw.descriptor[3], 8u);
  // The pointers are compared, not the bytes: the control word refers to the caller's record,
  // which therefore has to outlive its use.
  EXPECT_EQ(cw.data, key.data) << "the key material stays the caller's";
  // Instance 2 has to be gone before the closes below, since an instance left open would keep the
  // shared context from being freed.
  EXPECT_EQ(DMX_Close(two), 0);

  struct Bad {
    uint32_t handle;
    int result;
  };
  // Two kinds of bad handle are told apart. 0x0011 has a wrong low part and 0x0410 an index that
  // cannot be opened, and both give 4; 0x0110 and 0x0310 are well formed but name instances 1 and
  // 3, which this test has not opened, and give 5.
  for (const Bad& b : {Bad{0x0011, 4}, Bad{0x0410, 4}, Bad{0x0110, 5}, Bad{0x0310, 5}}) {
    EXPECT_EQ(DMX_StartPipe(b.handle, nullptr), b.result) << std::hex << b.handle;
  }
  // The message prints the handle in decimal: 0x0011 is 17.
  EXPECT_TRUE(console_has("Invalid DMX handle = 17\n"));

  // One close leaves everything running; the second tears it down.
  EXPECT_EQ(DMX_Close(h), 0);
  EXPECT_NE(gpDMX, nullptr);
  EXPECT_NE(DMX_GetPipeHandle(0), nullptr);
  EXPECT_EQ(DMX_GetPipeHandle(1), nullptr);
  EXPECT_EQ(DMX_Close(h), 0);
  EXPECT_EQ(gpDMX, nullptr);
  // With the context gone the lookup still answers null, so it can be called after the last close.
  EXPECT_EQ(DMX_GetPipeHandle(0), nullptr);
}

TEST_F(DmxInstances, PidFiltersThePipeAndItsStartCount) {
  const uint32_t h = open_zero();
  std::vector<HWL_HANDLE> filters;
  // Takes every PID filter slot, so that the next open has to fail for want of a filter.
  for (uint32_t i = 0; i < DMX_PID_FILTERS; ++i) {
    HWL_HANDLE f = nullptr, ca = nullptr;
    ASSERT_EQ(DMX_OpenDescrambler(h, 0, 0, HWL_STREAM_TRANSPORT, &f, &ca), 0) << i;
    ASSERT_NE(f, nullptr);
    // With a third argument of 0 no descrambler filter is made and its handle comes back null; the
    // buffer test below passes 1 and gets one.
    EXPECT_EQ(ca, nullptr);
    filters.push_back(f);
  }
  // A marker that is neither null nor a real handle shows whether the failed open wrote to its
  // outputs; a null start value could not tell an untouched output from a cleared one.
  HWL_HANDLE untouched = reinterpret_cast<HWL_HANDLE>(0x1234), untouched_ca = untouched;
  EXPECT_EQ(DMX_OpenDescrambler(h, 0, 0, 0, &untouched, &untouched_ca), DMX_ERROR_NO_FILTER);
  EXPECT_EQ(untouched, reinterpret_cast<HWL_HANDLE>(0x1234));
  EXPECT_EQ(untouched_ca, reinterpret_cast<HWL_HANDLE>(0x1234));
  for (size_t i = 2; i < filters.size(); ++i) ASSERT_EQ(DMX_ClosePidFilters(h, filters[i]), 0);

  // Two filters start the pipe once and stop it with the second stop.
  ASSERT_EQ(DMX_SetPidFilter(h, filters[0], 0x31, nullptr), 0);
  ASSERT_EQ(DMX_SetPidFilter(h, filters[1], 0x34, nullptr), 0);
  // Setting a PID does not start the pipe. The probe stops what it started, so the start below
  // begins from a stopped pipe.
  EXPECT_FALSE(pipe_running());
  ASSERT_EQ(DMX_StartPipe(h, filters[0]), 0);
  EXPECT_TRUE(pipe_running());
  ASSERT_EQ(DMX_StartPipe(h, filters[1]), 0);
  // Still 1 after two filters have started: the count follows the start of the pipe, not the
  // number of filters using it.
  EXPECT_EQ(pipeStartCount, 1);
  ASSERT_EQ(DMX_StopPipe(h, filters[0]), 0);
  EXPECT_TRUE(pipe_running());
  ASSERT_EQ(DMX_StopPipe(h, filters[1]), 0);
  EXPECT_FALSE(pipe_running());
  EXPECT_EQ(pipeStartCount, 0);
  // Some failures are only printed and not returned, so the console is searched as well as the
  // results.
  EXPECT_FALSE(console_has("FAILED")) << console();

  // With every PID filter closed the pipe stays the instance's: a section
  // filter opened afterwards still delivers.
  ASSERT_EQ(DMX_ClosePidFilters(h, filters[0]), 0);
  ASSERT_EQ(DMX_ClosePidFilters(h, filters[1]), 0);
  EXPECT_EQ(gpDMX->instanceContext[0].graph.pipe.pidUsed, 0u);
  EXPECT_NE(gpDMX->instanceContext[0].graph.pipe.handle, nullptr);
  ASSERT_NE(subscribe(h, 0x0000, 0x00, 1), nullptr);
  feed(read_file(ts_path("atsc-av-psip.ts")), [](const uint8_t* p) { return pid_of(p) == 0; });
  EXPECT_EQ(Subscribers::get().of(1).size(), golden_count("atsc-av-psip", 0x0000, 0x00));
}

// A stream filter with a descrambler PID filter, connected to a
// stream-interface buffer through a connection type of 28 and above.
TEST_F(DmxInstances, DescrambledStreamFilterIntoABuffer) {
  const uint32_t h = open_zero();
  HWL_HANDLE f = nullptr, ca = nullptr;
  ASSERT_EQ(DMX_OpenDescrambler(h, 0, 1, HWL_STREAM_PES, &f, &ca), 0);
  ASSERT_NE(ca, nullptr);
  const DmxGraph& gr = gpDMX->instanceContext[0].graph;
  EXPECT_EQ(gr.descramblerDescriptor.mode, 2u);
  EXPECT_EQ(gr.descramblerDescriptor.type, 4u);
  // The descriptor refers to the instance's control word by handle, which ties this filter to the
  // key set through DMX_SetControlWord.
  EXPECT_EQ(gr.descramblerDescriptor.key[0], gr.controlWord.handle);
  EXPECT_EQ(gr.descramblerDescriptor.flag, 1u);
  HWL_HANDLE si = gpDMX->globalContext.siPair[DMX_SI_PAIRS - 1].hData;
  ASSERT_EQ(DMX_ConnectPidFilter(h, f, DMX_CONNECT_SI_BASE + 1, si), 0);
  // The buffer is started and its pointer read before the pipe runs, so that a later difference
  // can only come from the packets pushed below.
  ASSERT_EQ(HwlSi_Start(si), 0);
  uint32_t before = 0, after = 0;
  ASSERT_EQ(HwlSi_GetPointer(si, &before), 0);
  ASSERT_EQ(DMX_SetPidFilter(h, f, 0x34, nullptr), 0);
  ASSERT_EQ(DMX_StartPipe(h, f), 0);
  const std::vector<uint8_t> ts = read_file(ts_path("atsc-av-psip.ts"));
  uint32_t pushed = 0;
  // Ten packets of PID 0x34 are enough to move the pointer; a partial packet at the end of the
  // file is left out by the bound.
  for (size_t at = 0; at + 188 <= ts.size() && pushed < 10; at += 188) {
    if (pid_of(&ts[at]) != 0x34) continue;
    ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, &ts[at], 188), 1u);
    ++pushed;
  }
  ASSERT_EQ(HwlSi_GetPointer(si, &after), 0);
  EXPECT_NE(after, before) << "the audio packets reached the buffer";
  // Teardown runs backwards through the setup: stop the pipe, disconnect the buffer, then close
  // the filter.
  ASSERT_EQ(DMX_StopPipe(h, f), 0);
  ASSERT_EQ(DMX_DisconnectPidFilter(h, f, HWL_SI, si), 0);
  ASSERT_EQ(DMX_ClosePidFilters(h, f), 0);
  // Closing the PID filter also gives up its descrambler filter. Slot 0 is the one to look at
  // because this was the first filter opened on a fresh instance.
  EXPECT_EQ(gpDMX->instanceContext[0].graph.pipe.pidFilter[0].capidfilter, nullptr);
  EXPECT_FALSE(console_has("FAILED")) << console();
}

// The normalised copy of the settings reaches the input: a two-valued word
// given as 7 becomes 2.
TEST_F(DmxInstances, InputSettingsApplyTheNormalisedCopy) {
  const uint32_t h = open_zero();
  // Differs from what open_zero() already applied in the second word alone, so reading back 2
  // instead of 1 proves that this call reached the port.
  const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 7, 1, 1, 1, 1, 1, 1, 0, 8};
  ASSERT_EQ(DMX_SetInputSettings(h, settings), 0);
  EXPECT_EQ(gpDMX->globalContext.tspiSettings[1], 2u);
  uint32_t value = 0;
  ASSERT_EQ(HwlTspi_GetPortConfig(gpDMX->globalContext.tspi, 8, 2, &value), 0);
  EXPECT_EQ(value, 2u);
  int32_t connected = 0, option = 0;
  ASSERT_EQ(HwlTspi_GetConnection(gpDMX->globalContext.tspi, 8, &connected, &option), 0);
  EXPECT_EQ(connected, 1);
}

class DmxNoMicrocode : public DmxBoard {
 protected:
  void SetUp() override { boot(false); }
};

TEST_F(DmxNoMicrocode, OpenStillAnswersZero) {
  uint32_t h = 0;
  // The open succeeds although the microcode load fails; the console line is the sign of it that
  // this test checks, so a result of 0 does not prove that the processor is loaded.
  ASSERT_EQ(DMX_Open(0, &h, 1, 2, 1), 0);
  EXPECT_TRUE(console_has("dmx:line ")) << console();
  EXPECT_TRUE(console_has("LoadTspfMicrocode(g.tspf) FAILED : code=0x28 \n")) << console();
  EXPECT_EQ(DMX_Close(h), 0);
}

// ---- Scrambling detection ----

struct Measured {
  uint32_t handle, pids, limit, sequence, context, count;
};
// Guards the results, since the callback can run on a thread other than the test's.
std::mutex g_measured_lock;
std::vector<Measured> g_measured;
void on_measured(uint32_t handle, uint32_t pids, uint32_t limit, uint32_t sequence, uint32_t context, uint32_t count) {
  std::lock_guard<std::mutex> g(g_measured_lock);
  g_measured.push_back({handle, pids, limit, sequence, context, count});
}
std::vector<Measured> measured() {
  std::lock_guard<std::mutex> g(g_measured_lock);
  // Hands out a copy made under the lock, so a test can examine it while further callbacks arrive.
  return g_measured;
}

class DmxScrambling : public DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone; without this check the
    // code below would go on without a working board.
    if (HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> g(g_measured_lock);
      // The vector is global and outlives each test, so results of an earlier one have to be
      // dropped.
      g_measured.clear();
    }
    h_ = open_zero();
    // A stream filter on the PAT runs the pipe, as the stream manager's do.
    ASSERT_EQ(DMX_OpenDescrambler(h_, 0, 0, HWL_STREAM_TRANSPORT, &runner_, nullptr), 0);
    ASSERT_EQ(DMX_SetPidFilter(h_, runner_, 0, nullptr), 0);
    ASSERT_EQ(DMX_StartPipe(h_, runner_), 0);
    ASSERT_EQ(DMX_InitTSScramblingDetection(h_), 0);
    // The file with the scrambling bits set on every packet of PID 0x31.
    ts_ = read_file(ts_path("atsc-av-psip.ts"));
    for (size_t at = 0; at + 188 <= ts_.size(); at += 188) {
      // The top two bits of a transport packet's fourth byte are its scrambling control. Only the
      // copy in memory changes, and the payload stays as it was.
      if (pid_of(&ts_[at]) == 0x31) ts_[at + 3] |= 0x80;
    }
  }
  // The count thread waits on its request event.
  bool count_task_waits(std::source_location where = std::source_location::current()) {
    const uint32_t ev = gpDMX->instanceContext[0].graph.scramble.requestEvent;
    // Event numbers start at 1 and the table at 0. The clock is manual, so the tests make sure the
    // thread sleeps here before they feed packets and move time.
    return vyrtest::wait_until([ev] { return lld_event_table()[ev - 1].wq.sleepers == 1; },
                               "the count thread asleep on its request event", 0, where);
  }
  // Pushes the first `n` packets of the copy: answers the scrambled ones.
  uint32_t push_prefix(uint32_t n) {
    uint32_t scrambled = 0;
    for (uint32_t i = 0; i < n; ++i) {
      scrambled += pid_of(&ts_[188 * i]) == 0x31;
      EXPECT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, &ts_[188 * i], 188), 1u);
    }
    return scrambled;
  }
  void advance_ms(uint32_t ms) {
    // Moves in steps of 10 ms, given in nanoseconds; a remainder is dropped, so 25 would move the
    // clock by 20 ms.
    for (uint32_t i = 0; i < ms / 10; ++i) pc::advance(10'000'000);
  }
  bool wait_measured(size_t n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([&] { return measured().size() >= n; }, "the measurements",
                               [&] { return std::to_string(measured().size()) + " of " + std::to_string(n); }, 0,
                               where);
  }
  uint32_t h_ = 0;
  HWL_HANDLE runner_ = nullptr;
  std::vector<uint8_t> ts_;
};

// A one-second measurement counts the scrambled packets fed in that
// second, also across the 16-bit count's wrap.
TEST_F(DmxScrambling, MeasurementCallsBackAfterItsPeriod) {
  struct Case {
    int32_t model_count;  // -1: leave the model's count
    uint32_t packets;
    uint32_t kind, limit;
  };
  uint32_t sequence = 40;
  // The second case starts the count at 0xFFF0, 16 short of its wrap. With 300 scrambled packets,
  // say, it would end at 284, and 284 - 65520 taken modulo 65536 gives 300 again. The kinds also
  // differ: 3 is reported with a limit of 256 and 2 with 512.
  for (const Case& c : {Case{-1, 1500, 3, 256}, Case{0xFFF0, 900, 2, 512}}) {
    SCOPED_TRACE(c.model_count);
    if (c.model_count >= 0) {
      // The model holds the count low byte first: 0xF0 goes to byte 19 and 0xFF to byte 20.
      chip::mce::set_data_byte(19, static_cast<uint8_t>(c.model_count));
      chip::mce::set_data_byte(20, static_cast<uint8_t>(c.model_count >> 8));
    }
    const size_t before = measured().size();
    ASSERT_EQ(DMX_StartTSScramblingDetection(h_, 0x31, 0x34, c.kind, ++sequence, 1000, on_measured, 77), 0);
    EXPECT_TRUE(console_has("Start: Received response event"));
    ASSERT_TRUE(count_task_waits());
    const uint32_t scrambled = push_prefix(c.packets);
    // Guards against an empty measurement, and is well above the 16 packets needed to pass the
    // wrap.
    ASSERT_GT(scrambled, 100u);
    // 990 ms and then 20 more bracket the period of 1000 ms from both sides.
    advance_ms(990);
    EXPECT_EQ(measured().size(), before) << "not before the second is over";
    advance_ms(20);
    ASSERT_TRUE(wait_measured(before + 1));
    const Measured m = measured().back();
    EXPECT_EQ(m.handle, h_);
    // The two PIDs are packed into one word, the second in the upper half: 0x34 << 16 | 0x31.
    EXPECT_EQ(m.pids, 0x00340031u);
    EXPECT_EQ(m.limit, c.limit);
    EXPECT_EQ(m.sequence, sequence);
    EXPECT_EQ(m.context, 77u);
    // Packets of other PIDs went through in the same feed and must add nothing.
    EXPECT_EQ(m.count, scrambled);
  }
}

TEST_F(DmxScrambling, StopSuppressesTheCallbackAndTermEndsTheDetection) {
  ASSERT_EQ(DMX_StartTSScramblingDetection(h_, 0x31, 0x34, 0, 5, 1000, on_measured, 0), 0);
  ASSERT_TRUE(count_task_waits());
  push_prefix(600);
  advance_ms(500);
  ASSERT_EQ(DMX_StopTSScramblingDetection(h_), 0);
  EXPECT_TRUE(console_has("Received response event"));
  // Goes well past the 1000 ms at which the stopped measurement would have reported.
  advance_ms(2000);
  EXPECT_TRUE(measured().empty());
  // Both PIDs 0x1FFF: the filters stop and nothing is measured.
  ASSERT_EQ(DMX_StartTSScramblingDetection(h_, DMX_PID_NONE, DMX_PID_NONE, 0, 6, 1000, on_measured, 0), 0);
  advance_ms(2000);
  EXPECT_TRUE(measured().empty());

  ASSERT_EQ(DMX_StartTSScramblingDetection(h_, 0x31, 0x34, 0, 7, 1000, on_measured, 0), 0);
  const DmxScramble& sc = gpDMX->instanceContext[0].graph.scramble;
  // The slot numbers are copied out because `sc` refers to the live state, which the termination
  // may change.
  const uint32_t audio = sc.audioPidFilter, video = sc.videoPidFilter;
  ASSERT_EQ(DMX_TermTSScramblingDetection(h_), 0);
  EXPECT_TRUE(console_has("TS Count task terminated\n"));
  const DmxPipe& pipe = gpDMX->instanceContext[0].graph.pipe;
  EXPECT_EQ(pipe.pidFilter[audio].pidFilterHandle, nullptr);
  EXPECT_EQ(pipe.pidFilter[video].pidFilterHandle, nullptr);
  // The detection gives back its buffer pairs too, not just its PID filters.
  for (const DmxSiPair& p : gpDMX->globalContext.siPair) EXPECT_EQ(p.inUse, 0u);
  advance_ms(2000);
  EXPECT_TRUE(measured().empty());
  // Inactive: start and stop do nothing.
  EXPECT_EQ(DMX_StartTSScramblingDetection(h_, 0x31, 0x34, 0, 8, 1000, on_measured, 0), 0);
  EXPECT_EQ(DMX_StopTSScramblingDetection(h_), 0);
}

TEST_F(DmxScrambling, SecondInitOpensTheFiltersOnce) {
  const uint32_t used = gpDMX->instanceContext[0].graph.pipe.pidUsed;
  ASSERT_EQ(DMX_InitTSScramblingDetection(h_), 0);
  // A repeated init that opened its filters again would use up two more slots and raise this count
  // to 5.
  EXPECT_EQ(gpDMX->instanceContext[0].graph.pipe.pidUsed, used);
  EXPECT_EQ(used, 3u) << "the pipe's runner and the two filters";
}

}  // namespace
}  // namespace dmxtest
