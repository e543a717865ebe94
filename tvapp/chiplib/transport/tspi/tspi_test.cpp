// The transport-stream input component on the host board: the
// demultiplexer's connection of its port to the pipe, the port and option
// rules, port options with the bus-master clock, output routing, sharing
// across processes and the kernel's clean-up of a process that died.
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/chip/chip.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"
#include "platform/testing/child.h"

namespace {
uint32_t g_xclk = 0;  // 0: the PLL's own frequency
}
// The tests set g_xclk in hertz to choose the clock from which the type 10 divider is computed; at
// zero the call passes through to the real function.
VYR_STANDIN(uint32_t, VyrCore_GetXClk, ()) { return g_xclk ? g_xclk : VYR_REAL(VyrCore_GetXClk)(); }

namespace tspftest {
namespace {

// As the checks below read them, bit 0 of a port register selects parallel input and bits 1 and 2
// are its strobes. The low four bits of kCntl3 select the pipe's source, and the low byte of
// kOutput selects the output's.
constexpr uint32_t kPortA = 0x7000, kPortB = 0x7004, kOption1 = 0x700c, kCntl3 = 0x7088, kOutput = 0x7a38;

// Gives each test a freshly opened input instance and a pipe that nothing feeds yet. The tests
// check results in three places: return codes, chip registers and the record shared between
// processes.
class Tspi : public TspfBoard {
 protected:
  void SetUp() override {
    TspfBoard::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this test the
    // code would go on with a board that was not set up.
    if (HasFatalFailure()) return;
    g_xclk = 0;
    uint32_t exist = 0;
    ASSERT_NO_FATAL_FAILURE(open_input_path(&instance_, &pipe_, &tspi_, &exist));
    EXPECT_EQ(exist, 0u);
  }
  void TearDown() override {
    // The clock override is a global and outlives the fixture, so it is cleared before the base
    // class tears down and before another test can see it.
    g_xclk = 0;
    TspfBoard::TearDown();
  }
  // The record lies at a byte offset inside the shared frame, hence the byte cast. The result is
  // the live record, so a test that writes to it forges the state another process would leave.
  TspiShared* shared() const {
    return reinterpret_cast<TspiShared*>(reinterpret_cast<uint8_t*>(context_->frame) + kHwlFramexTspi.offset);
  }
  HWL_HANDLE instance_ = nullptr, pipe_ = nullptr, tspi_ = nullptr;
};

TEST_F(Tspi, TheDemultiplexerFeedsItsPipeFromPortB) {
  EXPECT_EQ(chip::reg_peek(kPortB) & 7u, 6u) << "both strobes set by the first open";
  console_.clear();
  ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), 0) << console_.text();
  EXPECT_EQ(chip::reg_peek(kPortB) & 7u, 1u) << "parallel, strobes released";
  // Key 8, port B's parallel input, is source 5 in this field; the disconnect below returns it to
  // 0.
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 5u);
  EXPECT_NE(console_.text().find("TSPF: DATA_SRC is TPB_PARALLEL_OR_SERIAL\n"), std::string::npos);
  // The outputs start at values other than the expected ones, so a call that returns 0 without
  // writing them is caught.
  int32_t connected = 0, option = 9;
  EXPECT_EQ(HwlTspi_GetConnection(tspi_, 8, &connected, &option), 0);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(option, 0);
  EXPECT_EQ(HwlTspi_GetConnection(tspi_, 16, &connected, &option), 0);
  EXPECT_EQ(connected, 0);
  uint32_t key = 0, opt = 9, flag = 9;
  EXPECT_EQ(HwlTspi_GetPipeConnection(tspi_, pipe_, &key, &opt), 0);
  EXPECT_EQ(key, 8u);
  EXPECT_EQ(Tspi_GetPipeSource(0, 0, &flag), 8u);
  EXPECT_EQ(flag, 0u);
  // A pipe takes one source at a time: even the same key and option are refused until it is
  // disconnected.
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), HWL_TSPI_ERROR_PIPE) << "already fed";

  // The pipe starts on running microcode.
  ASSERT_EQ(HwlTspf_StartPipe(pipe_), 0);
  EXPECT_EQ(chip::reg_peek(0x7028) & 1u, 1u);
  EXPECT_EQ(chip::reg_peek(0x7048) & 1u, 0u);
  ASSERT_EQ(HwlTspf_StopPipe(pipe_), 0);

  // A refused close changes nothing: the count stays 1 and the handle goes on working, so the
  // order must be disconnect, then close.
  EXPECT_EQ(HwlTspi_Close(tspi_), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(shared()->count, 1u);
  ASSERT_EQ(HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_), 0);
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 0u);
  EXPECT_EQ(HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(HwlTspi_Close(tspi_), 0);
  // The last close gives up the ownership and leaves the block powered down.
  EXPECT_EQ(shared()->owner, 0);
  EXPECT_EQ(shared()->powered_down, 1);
}

TEST_F(Tspi, PortRulesRefuseBeforeAnyWrite) {
  // These values are compared after the refusals below, to show that a refused connect leaves the
  // port and source registers as they were.
  const uint32_t a = chip::reg_peek(kPortA), b = chip::reg_peek(kPortB), c3 = chip::reg_peek(kCntl3);
  for (uint32_t key : {32u, 64u, 128u, 1024u, 2048u}) {
    EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, key, 0), HWL_TSPI_ERROR_PORT) << key;
  }
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 1, 1), HWL_TSPI_ERROR_OPTION);
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPI, pipe_, 1, 0), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, instance_, 1, 0), HWL_TSPI_ERROR_PIPE) << "not a pipe";
  // Another pipe fed by port A's parallel input holds the pins; one fed
  // from a serial input with option 1 holds the option.
  shared()->slot[1] = {1, 0, 1};
  // Key 2 is a serial input of port A, whose pins the parallel input, key 1, already uses.
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 2, 0), HWL_TSPI_ERROR_PORT);
  shared()->slot[1] = {2, 1, 1};
  // Option 1 serves one serial input at a time. Key 4 cannot take it while key 2 has it, and key 2
  // itself cannot be joined with a different option.
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 4, 1), HWL_TSPI_ERROR_OPTION);
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 2, 0), HWL_TSPI_ERROR_OPTION);
  EXPECT_EQ(chip::reg_peek(kPortA), a);
  EXPECT_EQ(chip::reg_peek(kPortB), b);
  EXPECT_EQ(chip::reg_peek(kCntl3), c3);
  // The same serial port with option 1 joins it without the port's strobes.
  ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 2, 1), 0);
  EXPECT_EQ(chip::reg_peek(kPortA), a);
  EXPECT_EQ(chip::reg_peek(kOption1) & 7u, 1u);
  ASSERT_EQ(HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_), 0);
  EXPECT_EQ(chip::reg_peek(kOption1) & 7u, 1u) << "still used by the other pipe";
  // Removing the forged user makes this pipe the last one on option 1, so the next disconnect has
  // to clear the selection.
  shared()->slot[1] = {};
  ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 2, 1), 0);
  ASSERT_EQ(HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_), 0);
  EXPECT_EQ(chip::reg_peek(kOption1) & 7u, 0u) << "the last user clears the selection";
}

TEST_F(Tspi, PortOptionsAndTheBusMasterClock) {
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 1, 2, 0), HWL_TSPI_ERROR_RANGE);
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 1, 11, 1), HWL_TSPI_ERROR_NO_SUCH_OPTION);
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 512, 1, 1), HWL_TSPI_ERROR_NO_SUCH_OPTION);
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 32, 1, 1), HWL_TSPI_ERROR_PORT);
  // Value 1 sets an option's bit and value 2 clears it. Inputs on one port have bits of their own:
  // type 2 is bit 11 of port A for key 2 but bit 19 for key 4.
  struct {
    uint32_t key, type, value, reg, bit, set;
  } const kCases[] = {{1, 1, 1, kPortA, 10, 1}, {2, 2, 1, kPortA, 11, 1},  {4, 2, 2, kPortA, 19, 0},
                      {8, 7, 1, kPortB, 7, 1},  {16, 9, 2, kPortB, 14, 1}, {4, 7, 1, kPortA, 24, 1}};
  for (const auto& c : kCases) {
    ASSERT_EQ(HwlTspi_SetPortConfig(tspi_, c.key, c.type, c.value), 0) << c.key << "/" << c.type;
    EXPECT_EQ(chip::reg_peek(c.reg) >> c.bit & 1u, c.set) << c.key << "/" << c.type;
    uint32_t v = 0;
    EXPECT_EQ(HwlTspi_GetPortConfig(tspi_, c.key, c.type, &v), 0);
    EXPECT_EQ(v, c.value) << c.key << "/" << c.type;
  }
  // An unchanged value writes nothing; type 9 always writes.
  chip::reg_poke(kPortA, chip::reg_peek(kPortA) | 2u);  // a strobe left set shows a skipped write
  // The first case of the table already left this option at 1, so the call finds nothing to change
  // and the planted strobe survives.
  ASSERT_EQ(HwlTspi_SetPortConfig(tspi_, 1, 1, 1), 0);
  EXPECT_EQ(chip::reg_peek(kPortA) & 2u, 2u);
  ASSERT_EQ(HwlTspi_SetPortConfig(tspi_, 1, 9, 1), 0);
  EXPECT_EQ(chip::reg_peek(kPortA) & 2u, 0u);

  // Type 10 on key 512: the divider is XCLK x 8 / (MHz x 10^6) - 1.
  ASSERT_EQ(HwlTspi_SetPortConfig(tspi_, 512, 10, 100), 0);
  // 202.5 MHz x 8 is 1620, and 1620 / 100 gives 16 in whole numbers; the field from bit 14 up
  // holds one less.
  EXPECT_EQ(chip::reg_peek(0x7010) >> 14, 15u) << "202.5 MHz gives 16";
  uint32_t mhz = 0;
  EXPECT_EQ(HwlTspi_GetPortConfig(tspi_, 512, 10, &mhz), 0);
  // The read-back is the rate really produced, not the one requested: 1620 / 16 is 101 after
  // truncation.
  EXPECT_EQ(mhz, 101u);
  g_xclk = 175000000;  // 1400 / 100 = 14
  ASSERT_EQ(HwlTspi_SetPortConfig(tspi_, 512, 10, 100), 0);
  EXPECT_EQ(chip::reg_peek(0x7010) >> 14, 13u);
  g_xclk = 162500000;  // 1300 / 100 = 13
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 512, 10, 100), HWL_TSPI_ERROR_RANGE);
  // The refused divider was not written: 13 is still the field for the earlier divider of 14.
  EXPECT_EQ(chip::reg_peek(0x7010) >> 14, 13u);
  g_xclk = 10000000;  // 80 / 100 = 0
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 512, 10, 100), HWL_TSPI_ERROR_RANGE);
  // This clock gave a valid divider above, so the refusal that follows comes from key 1 not taking
  // type 10 and not from the range.
  g_xclk = 175000000;
  EXPECT_EQ(HwlTspi_SetPortConfig(tspi_, 1, 10, 100), HWL_TSPI_ERROR_NO_SUCH_OPTION);
}

TEST_F(Tspi, TheOutputCarriesOneFeed) {
  const bool strap = VyrCore_TestStrapField(0, 0x101) == 1;
  // The output is usable when the strap and the 1394 mode bit differ.
  chip::reg_poke(kOutput, strap ? 0u : 1u << 24);
  ASSERT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_TSPF, 0), 0);
  // The mask covers bits 0-7, 19-21 and 26-30. It leaves out bit 24, whose value here depends on
  // the strap.
  EXPECT_EQ(chip::reg_peek(kOutput) & 0x7C3800FFu, 1u << 26 | 10u);
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_TSPF, 0), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(HwlTspi_SetOutputSource(tspi_, 8, 1), HWL_TSPI_ERROR_PIPE);
  // No pipe is connected in this test, so the output's connection alone is enough to block the
  // close.
  EXPECT_EQ(HwlTspi_Close(tspi_), HWL_ERROR_STILL_CONNECTED);
  // A disconnect must name the party type that was connected; the wrong one leaves the feed in
  // place for the next call to remove.
  EXPECT_EQ(HwlTspi_DisconnectOutput(tspi_, 1, HWL_SI, 0), HWL_ERROR_BAD_ARGUMENT);
  ASSERT_EQ(HwlTspi_DisconnectOutput(tspi_, 1, HWL_TSPF, 0), 0);
  EXPECT_EQ(chip::reg_peek(kOutput) & 0x0C0000FFu, 0u);
  EXPECT_EQ(HwlTspi_DisconnectOutput(tspi_, 1, HWL_TSPF, 0), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_TSPF, 4), HWL_TSPI_ERROR_OUTPUT_NAME);
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 2, HWL_TSPF, 0), HWL_TSPI_ERROR_PIPE);
  chip::reg_poke(kOutput, strap ? 1u << 24 : 0u);
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_SI, 0), HWL_TSPI_ERROR_PIPE) << "strap and mode agree";

  ASSERT_EQ(HwlTspi_SetOutputOption(tspi_, 1, 0, 1), 0);
  EXPECT_EQ(chip::reg_peek(kOutput) >> 16 & 3u, 2u);
  uint32_t v = 0;
  EXPECT_EQ(HwlTspi_GetOutputOption(tspi_, 1, 0, &v), 0);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(HwlTspi_SetOutputOption(tspi_, 1, 1, 3), HWL_TSPI_ERROR_RANGE);
  EXPECT_EQ(HwlTspi_SetOutputOption(tspi_, 1, 2, 2), HWL_TSPI_ERROR_SELECTOR);
  EXPECT_EQ(HwlTspi_GetOutputOption(tspi_, 1, 0, nullptr), HWL_ERROR_BAD_PARAMETER);
  // Every value of both selectors: its field of 0x7a38 and its read-back.
  struct Option {
    uint32_t selector, value, field, low, high;
  };
  // The field is not the value itself: for selector 0 the values 1, 2, 3 and 4 are stored as 2, 1,
  // 3 and 0.
  for (const Option o : {Option{0, 1, 2, 16, 17}, Option{0, 2, 1, 16, 17}, Option{0, 3, 3, 16, 17},
                         Option{0, 4, 0, 16, 17}, Option{1, 2, 0, 18, 18}, Option{1, 4, 1, 18, 18}}) {
    SCOPED_TRACE(testing::Message() << o.selector << ":" << o.value);
    ASSERT_EQ(HwlTspi_SetOutputOption(tspi_, 1, o.selector, o.value), 0);
    // The mask is as wide as the field: bits 16-17 give (2 << 1) - 1 = 3, and bit 18 alone gives
    // (2 << 0) - 1 = 1.
    EXPECT_EQ(chip::reg_peek(kOutput) >> o.low & ((2u << (o.high - o.low)) - 1), o.field);
    v = 0;
    EXPECT_EQ(HwlTspi_GetOutputOption(tspi_, 1, o.selector, &v), 0);
    EXPECT_EQ(v, o.value);
  }
  EXPECT_EQ(HwlTspi_GetOutputOption(tspi_, 1, 2, &v), HWL_TSPI_ERROR_SELECTOR);

  // Power events gate the block; while gated the output is refused.
  Tspi_PMNotifier(tspi_, 1);
  EXPECT_EQ(shared()->powered_down, 1);
  // Strap and mode were last set to agree, which is a refusal of its own, so this result also
  // shows that the power state is tested first.
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_TSPF, 0), HWL_TSPI_ERROR_POWERED_DOWN);
  Tspi_PMNotifier(tspi_, 2);
  EXPECT_EQ(shared()->powered_down, 0);
  uint32_t name = 0;
  EXPECT_EQ(HwlTspi_GetInstanceName(tspi_, &name), 0);
  EXPECT_EQ(name, 1u);
  EXPECT_EQ(HwlTspi_GetInstanceName(tspi_, nullptr), HWL_ERROR_BAD_PARAMETER);
  TspiProcess closed = {};
  EXPECT_EQ(HwlTspi_GetInstanceName(&closed, &name), HWL_ERROR_INVALID_HANDLE);
}

// A process of its own that opens the chip, the processor with a pipe and
// the TS input, feeds the pipe from port B, reports, and, once told to on
// `order`, ends without closing.
int run_feeder(int report, int order) {
  // The child begins with a copy of the parent's memory. Dropping the copied device, core, context
  // and pipe state makes it open everything as a separate process would.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  Hwl_HostForgetContexts();
  Tspf_Process() = {};
  HwlProcessContext* context = nullptr;
  int32_t answer[2] = {-1, -1};
  HWL_HANDLE tspf = nullptr, pipe = nullptr, tspi = nullptr;
  uint32_t exist = 0;
  if (Hwl_Open(0, &context) == 0) {
    script_stream_interface();
    uint32_t unused = 0;
    // The chain stops at the first open that fails and leaves both answers at -1, so the parent
    // can tell a failed open from a refused connect.
    if (HwlTspf_Open(&tspf, context, 1, HWL_MODE_SHARED, &unused) == 0 &&
        HwlTspf_OpenPipe(tspf, &pipe, 1, HWL_MODE_SHARED, &unused) == 0 &&
        HwlTspi_Open(&tspi, context, 1, HWL_MODE_SHARED, &exist) == 0) {
      answer[0] = static_cast<int32_t>(exist);
      answer[1] = HwlTspi_Connect(tspi, HWL_TSPF, pipe, 8, 0);
    }
  }
  if (write(report, answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) return 120;
  char go = 0;
  // Blocks until the parent writes a byte. If the parent closes its end instead, read returns 0
  // and the feeder ends with 121.
  if (read(order, &go, 1) != 1) return 121;
  return 0;
}

TEST_F(Tspi, ProcessesShareTheInstanceAndADeadOnesConnectionIsFreed) {
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  const pid_t child = vyrtest::start_child([&]() -> int {
    // Each side closes the pipe ends it does not use. Otherwise a reader would itself hold a write
    // end open and never see end of file when the other side dies.
    close(up[0]);
    close(down[1]);
    // _exit runs no exit handlers or static destructors, so nothing in the child closes the
    // handles and the connection is left for the kernel to clean up.
    _exit(run_feeder(up[1], down[0]));
  });
  close(up[1]);
  close(down[0]);
  int32_t answer[2] = {-1, -1};
  const bool reported = read(up[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
  close(up[0]);
  if (!reported) close(down[1]);  // the feeder's order: end now
  ASSERT_TRUE(reported) << "the feeder's report";
  EXPECT_EQ(answer[0], 1) << "exist";
  EXPECT_EQ(answer[1], 0);
  // The feeder's share is seen while it lives: the host kernel's watcher
  // releases a dead process's files on its own, at any moment after its end.
  EXPECT_EQ(shared()->count, 2u);
  EXPECT_EQ(shared()->slot[0].connected, 1);
  // Both processes opened the same pipe, slot 0, so the feeder's connection blocks this one
  // although key 16 is another input.
  EXPECT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 16, 0), HWL_TSPI_ERROR_PIPE);
  EXPECT_EQ(write(down[1], "k", 1), 1);
  close(down[1]);
  EXPECT_EQ(vyrtest::wait_child(child), 0);
  // wait_child tells that the process ended, not that its files were released; reaping here keeps
  // the checks below from depending on the watcher's timing.
  hk_reap_dead_processes();
  EXPECT_EQ(shared()->slot[0].connected, 0);
  EXPECT_EQ(shared()->count, 1u);
  // The fixture still has the instance open, so the clean-up takes away the feeder's share but not
  // the ownership.
  EXPECT_EQ(shared()->owner, 1);
  ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), 0);
  ASSERT_EQ(HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_), 0);
  EXPECT_EQ(HwlTspi_Close(tspi_), 0);
}

}  // namespace
}  // namespace tspftest
