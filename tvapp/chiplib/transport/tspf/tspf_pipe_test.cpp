// The transport-stream processor's pipes on the host board: the
// demultiplexer's set-up, start and stop around the microcode, framer
// options, data sources, input streams with their parser patch, throttling.
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace tspftest {
namespace {

// The tests call the pipe functions on a fresh instance and check the outcome in three places: the
// chip's registers, the words of the shared store and the console text. SetUp opens the instance,
// load hands it a microcode image and open_pipe opens its pipe under name 1. Order matters within
// a test: a start succeeds after microcode is loaded, and a stop or a last close is checked for
// the register values it puts back. Masks on the register reads limit a check to the fields it is
// about.
constexpr uint32_t kCntl1 = 0x7048, kCntl2 = 0x7058, kCntl3 = 0x7088, kLength = 0x70B0;

// Sleeps move the manual clock instead of waiting.
void advance_sleep(uint32_t us) { pc::advance(uint64_t{us} * 1000); }

// Fixture for the pipe tests. It opens an instance but loads no microcode, so a test that needs a
// running engine calls load itself and one about a failing start leaves it out.
class TspfPipe : public TspfBoard {
 protected:
  void SetUp() override {
    TspfBoard::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // an instance would be opened on a board that was not set up.
    if (HasFatalFailure()) return;
    instance_ = open_instance();
  }
  int load(const std::vector<uint8_t>& file, uint32_t type = 0) {
    // Type 0 stands for a load without a stream type and goes through the plain call; another
    // value is passed on to the Ex call, which restricts the load to that type.
    return type ? HwlTspf_LoadMicrocodeEx(instance_, file.data(), static_cast<uint32_t>(file.size()), type)
                : HwlTspf_LoadMicrocode(instance_, file.data(), static_cast<uint32_t>(file.size()));
  }
  HWL_HANDLE open_pipe(uint32_t caps = 0) {
    HWL_HANDLE pipe = nullptr;
    // The 9 is neither of the answers the tests expect, so the check for 0 below also proves that
    // the call wrote the flag.
    uint32_t exist = 9;
    EXPECT_EQ(HwlTspf_OpenPipeEx(instance_, &pipe, 1, HWL_MODE_SHARED, caps, &exist), 0) << console_.text();
    EXPECT_EQ(exist, 0u);
    return pipe;
  }
  HWL_HANDLE instance_ = nullptr;
};

TEST_F(TspfPipe, TheDemultiplexersSetUpStartAndStop) {
  ASSERT_EQ(load(board_microcode()), 0);
  HWL_HANDLE pipe = open_pipe();
  ASSERT_NE(pipe, nullptr);
  uint32_t type = 0;
  ASSERT_EQ(HwlTspf_GetPipeInputStream(pipe, &type), 0);
  EXPECT_EQ(type, HWL_STREAM_TRANSPORT);
  // clang-format off
  const uint32_t options[][2] = {{HWL_TSPF_TRANSPORT_PACKET_LENGTH, 188}, {HWL_TSPF_TRANSPORT_PACKET_FEC_LENGTH, 188},
                                 {HWL_TSPF_SYNC_LOCK_COUNT, 2},          {HWL_TSPF_SYNC_DROP_COUNT, 2},
                                 {HWL_TSPF_BYTE_FRAMING_REQUIRED, 0},    {HWL_TSPF_BIT_ORDER, 2}};
  // clang-format on
  for (const auto& o : options) ASSERT_EQ(HwlTspf_SetFramerOption(pipe, o[0], o[1]), 0) << o[0];
  const uint32_t expected[] = {188, 188, 2, 2, 0, 0};  // bit order 2 reads back as the cleared bit
  for (uint32_t i = 0; i < 6; ++i) {
    // 99 matches none of the expected values, so a getter that returns 0 without writing is
    // caught.
    uint32_t v = 99;
    EXPECT_EQ(HwlTspf_GetFramerOption(pipe, options[i][0], &v), 0);
    EXPECT_EQ(v, expected[i]) << options[i][0];
  }
  // Both lengths share one register as 9-bit fields at bits 0 and 16, and 188 in each gives
  // 0x00BC00BC.
  EXPECT_EQ(chip::reg_peek(kLength) & 0x01FF01FFu, 188u << 16 | 188u);
  EXPECT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_TRANSPORT), 0);

  console_.clear();
  ASSERT_EQ(Tspf_SourceConnect(pipe, 8), 0);
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 5u);
  EXPECT_NE(console_.text().find("TSPF: DATA_SRC is TPB_PARALLEL_OR_SERIAL\n"), std::string::npos);
  uint32_t key = 0;
  EXPECT_EQ(Tspf_GetPipeDataSource(pipe, &key), 0);
  // Keys 8 and 16 select the same source code 5, so the getter cannot tell them apart and returns
  // both bits: 8 + 16 = 24.
  EXPECT_EQ(key, 24u);
  uint32_t index = 9;
  EXPECT_EQ(Tspf_GetPipeIndex(pipe, &index), 0);
  EXPECT_EQ(index, 0u);

  ASSERT_EQ(HwlTspf_StartPipe(pipe), 0) << console_.text();
  EXPECT_EQ(chip::reg_peek(0x7028) & 1u, 1u);
  EXPECT_EQ(chip::reg_peek(kCntl1) & 1u, 0u) << "framer out of reset";
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 5u);
  // A second start is refused with its own error, not taken as a restart.
  EXPECT_EQ(HwlTspf_StartPipe(pipe), HWL_TSPF_ERROR_ALREADY_STARTED);
  ASSERT_EQ(HwlTspf_StopPipe(pipe), 0);
  EXPECT_EQ(chip::reg_peek(kCntl1) & 1u, 1u);
  // Stopping clears the source field as well as putting the framer back in reset, so code 5 from
  // the connect is gone.
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 0u);
  EXPECT_NE(console_.text().find("TSPF: flushing TPS output FIFO\r\n"), std::string::npos);
  // Stopping a stopped pipe reports NOT_OPEN although the pipe's handle is still open; the close
  // below still succeeds.
  EXPECT_EQ(HwlTspf_StopPipe(pipe), HWL_TSPF_ERROR_NOT_OPEN);

  // The last close writes the close-reset values back.
  ASSERT_EQ(HwlTspf_ClosePipe(pipe), 0);
  EXPECT_EQ(chip::reg_peek(kCntl1) & 0x00FFFF0Fu, 0x001F4703u);
  EXPECT_EQ(chip::reg_peek(kCntl2) & 0x01FF71FFu, 0x000B7002u);
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0x40FFFFFFu, 0x000B00u);
  EXPECT_EQ(chip::reg_peek(0x7A94), 0x204u);
  // After the last close the old handle is refused before a start is tried.
  EXPECT_EQ(HwlTspf_StartPipe(pipe), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(TspfPipe, TheIdleProgramFailsTheStartAfterTwentyMilliseconds) {
  HWL_HANDLE pipe = open_pipe();
  ASSERT_EQ(Tspf_SourceConnect(pipe, 1), 0);
  // With this sleeper a wait of 30 us moves the manual clock by 30000 ns and takes no real time,
  // so the time-out can be measured exactly.
  VyrCore_HostSetSleeper(advance_sleep);
  const uint64_t before = pc::now_ns();
  EXPECT_EQ(HwlTspf_StartPipe(pipe), HWL_TSPF_ERROR_UCODE_START);
  const uint64_t waited_ms = (pc::now_ns() - before) / 1000000;
  // The lower bound shows that the start waits its full 20 ms; the upper one leaves 5 ms for the
  // other waits on the way.
  EXPECT_GE(waited_ms, 20u);
  EXPECT_LE(waited_ms, 25u);
  EXPECT_NE(console_.text().find("TSPF: microcode did not start, failing\n"), std::string::npos);
  EXPECT_EQ(chip::reg_peek(kCntl1) & 1u, 1u) << "framer disabled";
  EXPECT_EQ(chip::reg_peek(0x7028) & 1u, 0u);
  EXPECT_EQ(HwlTspf_StopPipe(pipe), HWL_TSPF_ERROR_NOT_OPEN) << "the failed start left it stopped";
  // Once the microcode runs the start succeeds.
  ASSERT_EQ(load(board_microcode()), 0);
  // The same pipe starts without being reopened or reconnected, so the failed attempt left it
  // usable.
  EXPECT_EQ(HwlTspf_StartPipe(pipe), 0);
}

TEST_F(TspfPipe, OpenChecksCapabilitiesAndHandles) {
  HWL_HANDLE pipe = nullptr;
  uint32_t exist = 0;
  // Capability value 6 is refused as a whole, although 2 on its own is accepted further down.
  EXPECT_EQ(HwlTspf_OpenPipeEx(instance_, &pipe, 1, HWL_MODE_SHARED, 6, &exist), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlTspf_OpenPipe(instance_, nullptr, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_NULL_POINTER);
  // The address of a plain integer serves as a handle that belongs to no instance.
  EXPECT_EQ(HwlTspf_OpenPipe(&exist, &pipe, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_INVALID_HANDLE);
  pipe = open_pipe(0x21);
  ASSERT_NE(pipe, nullptr);
  // A second opener shares it; the one pipe is taken for another name.
  HWL_HANDLE again = nullptr;
  EXPECT_EQ(HwlTspf_OpenPipeEx(instance_, &again, 1, HWL_MODE_SHARED, 2, &exist), 0);
  EXPECT_EQ(exist, 1u);
  EXPECT_EQ(again, pipe);
  // The second opener's capabilities are added to the first's: 0x21 | 2 = 0x23.
  EXPECT_EQ(word(Tspf_PipeOffset(0) + kTspfPipeCaps), 0x23u);
  HWL_HANDLE other = nullptr;
  EXPECT_EQ(HwlTspf_OpenPipe(instance_, &other, 2, HWL_MODE_SHARED, &exist), HWL_ERROR_OUT_OF_RESOURCE);
  // A null out pointer is refused instead of written through.
  EXPECT_EQ(HwlTspf_GetPipeInputStream(pipe, nullptr), HWL_ERROR_NULL_POINTER);
  uint32_t index = 77;
  // An instance handle is accepted but names no pipe: the call returns 0 and leaves the 77 in
  // place, so a caller cannot take success as proof that the index was written.
  EXPECT_EQ(Tspf_GetPipeIndex(instance_, &index), 0);
  EXPECT_EQ(index, 77u);
  EXPECT_EQ(HwlTspf_ClosePipe(again), 0);
  EXPECT_EQ(word(Tspf_PipeOffset(0) + kTspfPipeCaps), 0x23u) << "still open once";
  EXPECT_EQ(HwlTspf_ClosePipe(pipe), 0);
  // The last close clears the capabilities and the input stream, so the next opener starts without
  // leftovers.
  EXPECT_EQ(word(Tspf_PipeOffset(0) + kTspfPipeCaps), 0u);
  EXPECT_EQ(word(Tspf_PipeOffset(0) + kTspfPipeInputStream), 0u);
}

TEST_F(TspfPipe, FramerOptionsAndDataSources) {
  HWL_HANDLE pipe = open_pipe();
  uint32_t v = 0;
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, HWL_TSPF_SYNC_DROP_COUNT, 5), 0);
  EXPECT_EQ(HwlTspf_GetFramerOption(pipe, HWL_TSPF_SYNC_DROP_COUNT, &v), 0);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, HWL_TSPF_BIT_ORDER, 3), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, 10, 4), 0);
  // Option 10 is kept encoded in bits 4 to 7: value 4 is stored as 0xD, and the getter has to turn
  // it back into 4.
  EXPECT_EQ((chip::reg_peek(kCntl3) >> 4) & 0xFu, 0xDu);
  EXPECT_EQ(HwlTspf_GetFramerOption(pipe, 10, &v), 0);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(HwlTspf_SetFramerOptionEx(pipe, 10, 3, 2), 0);
  EXPECT_EQ((chip::reg_peek(kCntl3) >> 4) & 0xFu, 0x3u);
  // The pattern 0x3 set through the Ex call has no value to read back, so the getter reports an
  // error.
  EXPECT_EQ(HwlTspf_GetFramerOption(pipe, 10, &v), HWL_TSPF_ERROR_NOT_OPEN);
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, 13, 4), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, 12, 0), kTspfNotSupported);
  EXPECT_EQ(HwlTspf_GetFramerOption(pipe, 13, &v), kTspfNotSupported);
  EXPECT_EQ(HwlTspf_SetFramerOption(pipe, 15, 0), kTspfNotSupported);

  // Each row gives the key to connect, the code expected in the low four bits of the control
  // register and the key read back. The last differs from the first where two keys share a code,
  // as 256 does: it reads back as 384, which is 256 + 128.
  struct {
    uint32_t key, code, read_back;
  } const kSources[] = {{1, 1, 3},   {4, 2, 4},     {16, 5, 24},   {32, 6, 32},
                        {64, 4, 64}, {256, 8, 384}, {512, 9, 512}, {1024, 10, 1024}};
  for (const auto& s : kSources) {
    ASSERT_EQ(Tspf_SourceConnect(pipe, s.key), 0) << s.key;
    EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, s.code) << s.key;
    EXPECT_EQ(Tspf_GetPipeDataSource(pipe, &v), 0);
    EXPECT_EQ(v, s.read_back) << s.key;
  }
  console_.clear();
  // An unknown key is not a no-op: the call fails, yet the source that was connected before is
  // switched off.
  EXPECT_EQ(Tspf_SourceConnect(pipe, 2048), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 0u);
  EXPECT_NE(console_.text().find("TSPF: DATA_SRC is DISABLE\n"), std::string::npos);
  // Code 3 is poked in by hand because no key in the table leads to it; the getter must refuse it.
  chip::reg_poke(kCntl3, (chip::reg_peek(kCntl3) & ~0xFu) | 3u);
  EXPECT_EQ(Tspf_GetPipeDataSource(pipe, &v), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Tspf_GetPipeDataSource(pipe, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Tspf_SourceDisconnect(pipe), 0);
  EXPECT_EQ(chip::reg_peek(kCntl3) & 0xFu, 0u);
}

TEST_F(TspfPipe, InputStreamsPatchThePipesParserEntry) {
  ASSERT_EQ(load(board_microcode()), 0);
  HWL_HANDLE pipe = open_pipe();
  const uint32_t entry = mcefile::kPipeParser0;
  const uint64_t transport = chip::mce::code_word(entry);
  const uint64_t program =
      uint64_t{word(kTspfParsers + 4 * kParserPsStart)} << 32 | word(kTspfParsers + 4 * kParserPsGoto);
  // Guards the test itself: if both instructions were equal, the patch and its removal could not
  // be seen.
  ASSERT_NE(transport, program);
  ASSERT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_PROGRAM), 0);
  EXPECT_EQ(chip::mce::code_word(entry), program);
  EXPECT_EQ(Tspf_Object(store(), Tspf_PidOffset(0, 31))->in_use, 1u) << "the fixed filter of slot 31";
  EXPECT_EQ(chip::reg_peek(0x74C4 + 4 * 31), 0x80001FFFu) << "it runs on PID 0x1FFF";
  // Setting the same type twice must not save the patched instruction as the original, or the
  // return to transport below would bring back the program entry.
  ASSERT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_PROGRAM), 0);
  EXPECT_EQ(chip::mce::code_word(entry), program);
  ASSERT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_TRANSPORT), 0);
  EXPECT_EQ(chip::mce::code_word(entry), transport) << "the first saved instruction is back";
  EXPECT_EQ(Tspf_Object(store(), Tspf_PidOffset(0, 31))->in_use, 0u);
  EXPECT_EQ(chip::reg_peek(0x74C4 + 4 * 31), 0u);
  EXPECT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_PES), kTspfNotSupported);
  EXPECT_EQ(HwlTspf_SetPipeInputStream(pipe, 5), HWL_ERROR_BAD_PARAMETER);

  // Older microcode loaded for transport streams only.
  mcefile::Options old;
  old.format = mcefile::kFormat20;
  // This load replaces the microcode under the open pipe, and its type is what makes the program
  // stream unavailable.
  ASSERT_EQ(load(mcefile::build(old), HWL_STREAM_TRANSPORT), 0);
  EXPECT_EQ(HwlTspf_SetPipeInputStream(pipe, HWL_STREAM_PROGRAM), HWL_TSPF_ERROR_TYPE_NOT_LOADED);
}

TEST_F(TspfPipe, ThrottlingTakesAndReleasesFifoBits) {
  HWL_HANDLE pipe = open_pipe();
  uint32_t index = 99;
  // The last argument has two roles: with 1 it receives the index of the bit taken, with 0 it
  // supplies the mask of bits to release.
  EXPECT_EQ(Tspf_SetThrottleOption(instance_, nullptr, 1, &index), 0) << "not a pipe: nothing to throttle";
  EXPECT_EQ(index, 99u);
  EXPECT_EQ(Tspf_SetThrottleOption(pipe, nullptr, 1, &index), 0);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Tspf_SetThrottleOption(pipe, nullptr, 1, &index), 0);
  EXPECT_EQ(index, 1u);
  // Indexes 0 and 1 were taken, which gives the mask 0x03.
  EXPECT_EQ(chip::reg_peek(0x3514) & 0xFFu, 0x03u);
  EXPECT_EQ(chip::reg_peek(0x3414) >> 20 & 1u, 1u);
  uint32_t mask = 3;
  // Zeroed first so that the 3 read back can only come from the release call.
  chip::reg_poke(0x3508, 0);
  EXPECT_EQ(Tspf_SetThrottleOption(pipe, nullptr, 0, &mask), 0);
  EXPECT_EQ(chip::reg_peek(0x3508), 3u);
  EXPECT_EQ(chip::reg_peek(0x3514) & 0xFFu, 0u);
  EXPECT_EQ(chip::reg_peek(0x3414) >> 20 & 1u, 0u);
  EXPECT_EQ(word(Tspf_PipeOffset(0) + kTspfPipeBankIndex), 0u);
  // All of bits 0 to 7 taken: no FIFO bit is left, and no index comes back.
  chip::reg_poke(0x3514, 0xFF);
  index = 99;
  EXPECT_EQ(Tspf_SetThrottleOption(pipe, nullptr, 1, &index), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(index, 99u);
}

TEST_F(TspfPipe, TheDescrambledPidListAddsOnceAndRemovesEveryCopy) {
  const uint32_t list = kTspfDescramblePids;
  EXPECT_EQ(Tspf_SetPIDForDVBDecryption(0x101, 1), 0);
  EXPECT_EQ(Tspf_SetPIDForDVBDecryption(0x101, 1), 0);
  EXPECT_EQ(word(list), 0x101u);
  // An unused entry holds 0xFFFFFFFF; finding it in the second place proves that the repeated add
  // made no second copy.
  EXPECT_EQ(word(list + 4), 0xFFFFFFFFu);
  EXPECT_EQ(Tspf_SetPIDForDVBDecryption(0x101, 0), 0);
  EXPECT_EQ(word(list), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tspftest
