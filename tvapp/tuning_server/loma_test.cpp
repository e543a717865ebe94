// The LOMA server as the tuning tool reaches it: the tool (Python 3 with
// python3-serial) on the UDP and TCP ports of the board's loopback that the
// host chose for the server, and the far end of the host board's /dev/ttyS2,
// the server on a thread of the test process over the real core and modules.
#include "tvapp/tuning_server/loma.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/board/repeats.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_ovl.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

using dtttest::parameter_call;
using dtttest::Reply;
using dtttest::Tool;
using dtttest::TuningMachine;

class Loma : public TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
  }
  uint32_t version_word() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(DTT_GetVersion())); }
  std::vector<uint8_t> read_file(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  static uint32_t word(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v = 0;
    if (offset + 4 <= b.size()) std::memcpy(&v, b.data() + offset, 4);
    return v;
  }
  // A frame's header, and a parameter record of `size` declared bytes with
  // `sent` zero bytes of data behind it.
  static std::vector<uint8_t> header(uint32_t request, const char* name, uint32_t length, uint32_t count = 0,
                                     uint32_t magic = kLomaMagic) {
    LomaFrame f{};
    f.magic = magic;
    f.length = length;
    f.request = request;
    std::snprintf(f.name, sizeof f.name, "%s", name);
    f.flag = 1;
    f.count = count;
    std::vector<uint8_t> b(sizeof f);
    std::memcpy(b.data(), &f, sizeof f);
    return b;
  }
  static void add_record(std::vector<uint8_t>* frame, uint32_t size, uint32_t sent) {
    const LomaParam p{0, size};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&p);
    frame->insert(frame->end(), bytes, bytes + sizeof p);
    frame->insert(frame->end(), sent, 0);
  }
  // A TCP client with small buffers that sends the largest frames (a version
  // call with one record that fills it: its echo is as large) and reads none
  // of the replies, until the connection takes no more and the server says
  // it waits for the client: its socket, -1 when it never got there.
  int stalled_client() {
    uint16_t udp = 0, tcp = 0;
    LOMA_HostPorts(&udp, &tcp);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    const int small = 4096;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(tcp);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::fcntl(s, F_SETFL, O_NONBLOCK) != 0) {
      ::close(s);
      return -1;
    }
    std::vector<uint8_t> frame = header(kLomaCall, "DTT_GetVersion", kLomaFrameBytes, 1);
    add_record(&frame, kLomaFrameBytes - kLomaHeaderBytes - 8, kLomaFrameBytes - kLomaHeaderBytes - 8);
    size_t at = 0;
    const bool stalled = vyrtest::wait_until(
        [&] {
          for (;;) {
            const ssize_t n = ::send(s, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;
            at = (at + static_cast<size_t>(n)) % frame.size();
          }
          return errno == EAGAIN && printed(" reads none of its replies: nothing more is read from it until it does\n");
        },
        "the client's window full and the server waiting for it");
    if (!stalled) {
      ::close(s);
      return -1;
    }
    return s;
  }
  static std::string hex(const std::vector<uint8_t>& b) {
    std::string s;
    char two[3];
    for (uint8_t x : b) {
      std::snprintf(two, sizeof two, "%02x", x);
      s += two;
    }
    return s;
  }
};

TEST_F(Loma, TheToolReadsBackTheDecoderTuningBoardControlSet) {
  // Board control sets the YPrPb decoder through its own handle; the tool
  // asks the core, which opens the same instance (index 3) itself.
  HWL_HANDLE yprpb = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlAvdc_Open(&yprpb, context_, HWL_AVDC_M430_YPRPB, 0, &existed), 0);
  const uint32_t offset[1] = {100};
  const uint32_t gains[2] = {300, 400};
  ASSERT_EQ(DTT_SetParameter(yprpb, 8, 0, 13, 1, offset), 0);
  ASSERT_EQ(DTT_SetParameter(yprpb, 8, 0, 12, 2, gains), 0);
  EXPECT_FALSE(printed("failed."));
  start_server();
  Tool tool;
  ASSERT_TRUE(tool.ready());
  Reply r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 8, 3, 13, "0"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), 0);
  ASSERT_GE(r.words().size(), 3u) << r.line;
  EXPECT_EQ(r.words()[2], 100u);
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 8, 3, 12, "0,0"));
  ASSERT_GE(r.words().size(), 4u) << r.line;
  EXPECT_EQ(r.words()[2], 300u);
  EXPECT_EQ(r.words()[3], 400u);
  HwlAvdc_Close(yprpb);
}

TEST_F(Loma, TheToolSetsAnOverlayNoiseReductionParameterAndReadsItBack) {
  start_server();
  Tool tool;
  ASSERT_TRUE(tool.ready());
  // The curve's Y high break (opcode 341, parameter 5) on the primary scaler's line buffer.
  Reply r = tool.call(parameter_call("udp", "DTT_SetParameter", 0, 13, 3, 341, "9"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), 0);
  ASSERT_NE(hLBHandle0, nullptr) << "the core opened instance 3 and its line buffer";
  uint32_t held = 0;
  ASSERT_EQ(HwlOvl_LBNRGetParameter(hLBHandle0, 5, &held), 0);
  EXPECT_EQ(held, 9u) << "the kernel holds the tool's value";
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 13, 3, 341, "0"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), 0);
  ASSERT_GE(r.words().size(), 3u) << r.line;
  EXPECT_EQ(r.words()[2], 9u);
  EXPECT_FALSE(printed("failed."));
}

TEST_F(Loma, TheToolWritesAndReadsADemodulatorRegisterThroughTheFrontEndModule) {
  start_server();
  Tool tool;
  ASSERT_TRUE(tool.ready());
  // Opcode 3 writes 0x34 at demodulator address 0x12 through the window; 2 reads it back.
  Reply r = tool.call(parameter_call("udp", "DTT_SetParameter", 0, 24, 0, 3, "18,52"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(chip::demod::peek(0x12), 0x34);
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 24, 0, 2, "18,0"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), 0);
  ASSERT_GE(r.words().size(), 4u) << r.line;
  EXPECT_EQ(r.words()[3], 0x34u);
}

// ---- UDP --------------------------------------------------------------------------------------------

TEST_F(Loma, UdpCallsAnswerTheirHeaderAndTheReturnedParameters) {
  start_server();
  Tool tool;
  ASSERT_TRUE(tool.ready());
  Reply r = tool.call("udp call DTT_GetVersion 1");
  EXPECT_EQ(r.bytes(), 96) << r.line;
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
  EXPECT_EQ(r.number("length"), 96);
  r = tool.call("udp call DTT_GetVersion 0");
  EXPECT_EQ(r.bytes(), 0) << "a return flag of 0: an empty datagram";

  // "other" 12 by reference, placed first: the values the module wrote.
  chip::reg_poke(0x1758, 0xFFFF0035);
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 12, "0x1758,4,2,99"));
  EXPECT_EQ(r.bytes(), 96 + 8 + 16) << r.line;
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.result(), 0);
  ASSERT_EQ(r.words().size(), 6u);
  EXPECT_EQ(r.words()[5], 3u) << "bits 4-5 of 0xFFFF0035";
  // A by-value parameter first cuts the reply after the header.
  r = tool.call("udp call DTT_GetParameter 1 0:v:0 5:r:0x1758,0,8,0 1:v:29 2:v:0 3:v:12 4:v:4");
  EXPECT_EQ(r.bytes(), 96) << r.line;
  EXPECT_EQ(r.status(), 0);
  // Positions order the arguments whatever the order in the frame.
  r = tool.call("udp call DTT_GetParameter 1 5:r:0x1758,0,8,0 4:v:4 3:v:12 2:v:0 1:v:29 0:v:0");
  ASSERT_EQ(r.words().size(), 6u) << r.line;
  EXPECT_EQ(r.words()[5], 0x35u);
}

TEST_F(Loma, TooManyParametersAndUnknownNamesCallNothing) {
  start_server();
  Tool tool;
  chip::reg_poke(0x1758, 0);
  std::string eleven = "udp call DTT_SetParameter 1 5:r:0x1758,0,32,7 0:v:0 1:v:29 2:v:0 3:v:13 4:v:4";
  for (int k = 6; k < 11; ++k) eleven += " " + std::to_string(k) + ":v:0";
  Reply r = tool.call(eleven);
  EXPECT_EQ(r.status(), -6) << r.line;
  EXPECT_EQ(r.bytes(), 96 + 11 * 8 + 16 + 10 * 4) << "the frame back as it came";
  EXPECT_EQ(chip::reg_peek(0x1758), 0u) << "nothing was called";
  // Ten parameters are fine.
  r = tool.call(
      "udp call DTT_SetParameter 1 5:r:0x1758,0,32,7 0:v:0 1:v:29 2:v:0 3:v:13 4:v:4 6:v:0 7:v:0 8:v:0 9:v:0");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(chip::reg_peek(0x1758), 7u);
  for (const char* name : {"DTT_HWLAPI_LUT_END", "DTT_Nothing", "callbackfunctionaddress 12345"}) {
    std::string token = name;
    std::replace(token.begin(), token.end(), ' ', '~');
    tap_->mark();
    r = tool.call("udp call " + token + " 1 0:v:1");
    EXPECT_EQ(r.status(), -1) << name;
    EXPECT_EQ(tap_->count(std::string("### WARNING!!! Cannot found the function entry [") + name + "]! ### \n"), 1u)
        << name;
  }
  // The address of a table entry names it.
  r = tool.call("udp call callbackfunctionaddress~" +
                std::to_string(reinterpret_cast<uintptr_t>(kLomaFunctionTable[3].function)) + " 1");
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
  // Other request codes.
  r = tool.call("udp connect 10.0.0.7");
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(printed("Receive connect callback server command, host IP is 10.0.0.7\n"));
}

TEST_F(Loma, ParametersPastTheReceivedBytesAreRefused) {
  start_server();
  Tool tool;
  // The count declares a third record that never came.
  Reply r = tool.call("udp call DTT_GetVersion 1 count=3 0:v:1 1:v:2");
  EXPECT_EQ(r.status(), -1) << r.line;
  EXPECT_TRUE(printed("LOMA: parameter 2 of DTT_GetVersion runs past the 120 bytes received, refused\n")) << out();
  EXPECT_EQ(r.bytes(), 120);
  // A record whose data runs past the end: 12 bytes declared, 4 sent.
  r = tool.call("udp call DTT_GetVersion 1 0:v:1,2,3 cut=108");
  EXPECT_EQ(r.status(), -1) << r.line;
  EXPECT_TRUE(printed("LOMA: parameter 0 of DTT_GetVersion runs past the 108 bytes received, refused\n")) << out();
  EXPECT_EQ(r.bytes(), 108) << "the frame back, no longer than it came";
  // A header alone that declares parameters.
  r = tool.call("udp call DTT_GetVersion 1 count=2 cut=96");
  EXPECT_EQ(r.status(), -1) << r.line;
  EXPECT_EQ(r.bytes(), 96);
}

TEST_F(Loma, AShortDatagramIsNotCompletedByTheOneBeforeIt) {
  start_server();
  Tool tool;
  ASSERT_EQ(tool.call("udp call DTT_GetVersion 1").status(), 0);
  // The first 20 bytes of the same call: what follows them is not the
  // earlier frame's name, so no function is named.
  Reply r = tool.call("udp call DTT_GetVersion 1 cut=20");
  EXPECT_EQ(r.status(), -1) << r.line;
  EXPECT_EQ(r.bytes(), 20) << "no longer than it came";
  EXPECT_TRUE(printed("### WARNING!!! Cannot found the function entry [DTT_]! ### \n")) << out();
}

TEST_F(Loma, ATuningFileCarriedByTheToolIsStoredByteForByte) {
  std::vector<uint8_t> av(BCM_NVRAM_DTT_AV_LENGTH);
  uint32_t x = 77;
  for (uint8_t& b : av) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  const uint16_t fcs = bcm_fcs16_Calc(av.data(), static_cast<uint32_t>(av.size() - 2));
  av[av.size() - 2] = static_cast<uint8_t>(fcs);
  av[av.size() - 1] = static_cast<uint8_t>(fcs >> 8);
  const std::string file = machine_->root() + "-DTT_av.dat";
  {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(av.data()), static_cast<std::streamsize>(av.size()));
  }
  start_server();
  Tool tool;
  EXPECT_EQ(tool.ask("udp sendfile DTT_av.dat " + file + " 21"), "packages=17 statuses=0");
  EXPECT_EQ(read_file(host("/mnt/nvram/dtt/DTT_av.dat")), av) << "69,384 bytes as sent";
  EXPECT_TRUE(printed(">>>TransferData:this package useful data size is 3848\n"));
  EXPECT_TRUE(printed(">>>TransferData: Write Back to Flash.\n"));
  EXPECT_EQ(bcm_dtt_GetTransfer().fileId, 0u) << "the transfer ended";
  std::filesystem::remove(file);
}

TEST_F(Loma, ByReferenceDataIsPassedInAnAreaAndOnlyItsSizeComesBack) {
  // A file of 64 words; opcode 25 asked for 60 words into a values
  // parameter of two: the reply carries two, nothing beyond was written.
  std::vector<uint8_t> words(256);
  for (size_t k = 0; k < words.size(); ++k) words[k] = static_cast<uint8_t>(k);
  std::filesystem::create_directories(host("/mnt/nvram"));
  {
    std::ofstream(host("/mnt/nvram/seg.bin"), std::ios::binary).write(reinterpret_cast<const char*>(words.data()), 256);
  }
  start_server();
  Tool tool;
  Reply r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 24, "/mnt/nvram/seg.bin", 5, "s"));
  ASSERT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.words()[2], 256u) << "the size";
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 25, "60,0"));
  ASSERT_EQ(r.words().size(), 4u) << r.line;
  EXPECT_EQ(r.words()[2], 0x03020100u);
  EXPECT_EQ(r.words()[3], 0x07060504u);
  EXPECT_EQ(r.bytes(), 96 + 8 + 8);
  // The next segment starts after the 60 words the module read.
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 25, "1"));
  EXPECT_EQ(r.words()[2], 0xF3F2F1F0u) << r.line;
  // A values word passed by value is no address.
  r = tool.call("udp call DTT_GetParameter 1 0:v:0 1:v:29 2:v:0 3:v:12 4:v:4 5:v:0x1000");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.result(), -1);
  EXPECT_TRUE(printed("LOMA: the values must be passed by reference, refused\n"));
  // A parameter passed by reference larger than an area is refused.
  const std::string big = host("/mnt/nvram") + "/big.bin";
  {
    std::ofstream(big, std::ios::binary) << std::string(kLomaAreaBytes + 4, 'z');
  }
  r = tool.call("udp call DTT_GetParameter 1 5:r:@" + big);
  EXPECT_EQ(r.status(), -1) << r.line;
  EXPECT_TRUE(
      printed("LOMA: parameter 0 of DTT_GetParameter passes 16388 bytes by reference, more than 16384, refused\n"));
}

TEST_F(Loma, AHandleFromTheNetworkMustBeOneTheCoreHolds) {
  start_server();
  Tool tool;
  chip::reg_poke(0x1758, 0x44);
  Reply r = tool.call(parameter_call("udp", "DTT_GetParameter", 0x12345678, 29, 0, 12, "0x1758,0,8,0"));
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), kDttNoHandle);
  EXPECT_EQ(r.words()[5], 0u) << "nothing was read";
  EXPECT_TRUE(printed("LOMA: handle 0x12345678 is no instance of module 29, refused\n"));
  r = tool.call(parameter_call("udp", "DTT_SetParameter", 0x12345678, 29, 0, 13, "0x1758,0,8,0x55"));
  EXPECT_EQ(r.result(), kDttNoHandle);
  EXPECT_EQ(chip::reg_peek(0x1758), 0x44u);
  // Once the core opened the instance, its handle is taken.
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 12, "0x1758,0,8,0"));
  EXPECT_EQ(r.words()[5], 0x44u);
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 16, 29, 0, 12, "0x1758,0,8,0"));
  EXPECT_EQ(r.result(), 0);
  EXPECT_EQ(r.words()[5], 0x44u);
  r = tool.call(parameter_call("udp", "DTT_GetParameter", 16, 3, 1, 2, "0"));
  EXPECT_EQ(r.result(), kDttNoHandle) << "not an instance of the post-processing";
}

TEST_F(Loma, ControlRequestsSwitchTheTraceAndRegisterHandles) {
  start_server();
  Tool tool;
  Reply r = tool.call("udp control 1 1");
  EXPECT_EQ(r.status(), 0) << r.line;
  tool.call("udp call DTT_GetVersion 1 0:v:0x10 1:f:1.5 2:v8:0,0x3FF80000");
  EXPECT_TRUE(printed("LOMA: DTT_GetVersion (0x10,1.500000,1.500000,);\n")) << out();
  // Only bits 0-7 are the type: a type of 0x85 is no float, traced as a word.
  std::vector<uint8_t> frame = header(kLomaCall, "DTT_GetVersion", kLomaHeaderBytes + 8 + 4, 1);
  add_record(&frame, 4, 0);
  const uint32_t type = 0x85, one_and_a_half = 0x3FC00000;
  std::memcpy(frame.data() + kLomaHeaderBytes, &type, 4);
  frame.insert(frame.end(), reinterpret_cast<const uint8_t*>(&one_and_a_half),
               reinterpret_cast<const uint8_t*>(&one_and_a_half) + 4);
  EXPECT_EQ(tool.ask("udp raw " + hex(frame)), "sent");
  EXPECT_EQ(tool.call("udp reply").status(), 0);
  EXPECT_TRUE(printed("LOMA: DTT_GetVersion (0x3fc00000,);\n")) << out();
  tool.call("udp call Nope 1");
  EXPECT_TRUE(printed("couldn't find Nope in the exec either.\n"));
  tool.call("udp control 1 0");
  r = tool.call("udp control 3 5 x 0x10");
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(printed("registered a new handle. 5 is 10\n"));
  for (const char* position : {"64", "-1"}) {
    r = tool.call(std::string("udp control 3 ") + position + " x 0x10");
    EXPECT_EQ(r.status(), -1) << position;
  }
  EXPECT_TRUE(printed("LOMA: handle position 64 lies outside 0 to 63, refused\n"));
  r = tool.call("udp control 9 0");
  EXPECT_EQ(r.status(), 0) << "an unknown sub-code does nothing";
}

TEST_F(Loma, RecordingWritesRegisteredHandlesAsTheirPositions) {
  chip::reg_poke(0x1758, 0x66);
  start_server();
  Tool tool;
  // The core's handle of "other" index 0 is 16.
  ASSERT_EQ(tool.call(parameter_call("udp", "DTT_GetParameter", 0, 29, 0, 12, "0x1758,0,8,0")).words()[5], 0x66u);
  ASSERT_EQ(tool.call("udp control 3 5 x 16").status(), 0);
  EXPECT_FALSE(bfs::exists(kLomaRecordFolder)) << "made by the first recording";
  Reply r = tool.call("udp control 2 1 calls.rec");
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(printed("succeeded in opening the file calls.rec.\n"));
  // The handle marked returned leads the frame, so the reply carries it.
  r = tool.call("udp call DTT_GetParameter 1 0:h:16 5:r:0x1758,0,8,0 1:v:29 2:v:0 3:v:12 4:v:4");
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), 0) << "the call ran with the handle";
  ASSERT_GE(r.words().size(), 3u);
  EXPECT_EQ(r.words()[2], 5u) << "the position in the reply";
  EXPECT_TRUE(printed("Found the handle value 16; replace it with index 5\n"));
  EXPECT_TRUE(printed("saved successfully.\n"));
  // A call whose first word is not registered is recorded unchanged.
  tool.call("udp call DTT_ToggleDebugMsg 1 0:v:3");
  EXPECT_TRUE(printed("Warning:::: didn't find the handle's index for HWL API DTT_ToggleDebugMsg!!!!\n"));
  tool.call("udp call DTT_GetVersion 1");
  r = tool.call("udp control 2 0");
  EXPECT_TRUE(printed("Close the file\n"));
  const std::vector<uint8_t> rec = read_file(host(std::string(kLomaRecordFolder) + "/calls.rec"));
  const size_t first = 96 + 12 + 24 + 4 * 12;
  ASSERT_EQ(rec.size(), first + 108 + 96);
  EXPECT_EQ(word(rec, 96 + 8), 5u) << "the position in the file";
  EXPECT_EQ(word(rec, 96 + 12 + 8 + 12), 0x66u) << "the values as the call left them";
  EXPECT_EQ(word(rec, 84), 0u) << "the result";
  EXPECT_EQ(word(rec, first + 96 + 8), 3u) << "the unregistered word as it came";
  EXPECT_EQ(word(rec, first + 108 + 84), version_word());
}

TEST_F(Loma, RecordingGoesToPlainFilesOfItsOwnFolderOnly) {
  // What a recording must never write: the IR receiver's FIFO, the
  // settings store, a module; in the recording folder a link and a hard
  // link to the store, a FIFO with a reader (an open for writing would
  // succeed), one without (an open would wait for one) and a folder; a
  // folder outside the board behind a link.
  const std::string store = host("/mnt/nvram/BCM_NVRAM.dat"), module = host("/KOVA/hwaccess.ko");
  {
    std::ofstream(store, std::ios::binary) << "[the board's settings record]";
  }
  const std::vector<uint8_t> store_bytes = read_file(store), module_bytes = read_file(module);
  ASSERT_FALSE(module_bytes.empty());
  ASSERT_TRUE(std::filesystem::is_fifo(host("/dev/uirt0")));
  ASSERT_EQ(bfs::mkdirs(kLomaRecordFolder), 0);
  const std::string folder = host(kLomaRecordFolder);
  std::filesystem::create_symlink("../../../mnt/nvram/BCM_NVRAM.dat", folder + "/link.rec");
  ASSERT_EQ(::link(store.c_str(), (folder + "/hard.rec").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder + "/lonely.rec").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((folder + "/fifo.rec").c_str(), 0644), 0);
  const int fifo = ::open((folder + "/fifo.rec").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  std::filesystem::create_directories(folder + "/folder.rec");
  const std::string outside = machine_->root() + "-outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_symlink(outside, host("/mnt") + "/out");
  start_server();
  Tool tool;
  for (const std::string name :
       {"/dev/uirt0", "/mnt/nvram/BCM_NVRAM.dat", "/KOVA/hwaccess.ko", "link.rec", "hard.rec", "lonely.rec", "fifo.rec",
        "folder.rec", "../x", "/../../x", "/mnt/out/x", "sub/x.rec", ".", "..", ""}) {
    tap_->mark();
    Reply r = tool.call("udp control 2 1 " + name);
    EXPECT_EQ(r.status(), -1) << name;
    EXPECT_EQ(tap_->count("Failed to open the file " + name + ".\n"), 1u) << name;
    EXPECT_EQ(tool.call("udp call DTT_GetVersion 1").status(), 0) << name;
    EXPECT_EQ(tap_->count("saved"), 0u) << name << ": recording stays off";
  }
  EXPECT_EQ(read_file(store), store_bytes) << "the settings store as it was";
  EXPECT_EQ(read_file(module), module_bytes);
  uint8_t byte;
  EXPECT_EQ(::read(fifo, &byte, 1), 0) << "nothing went into the FIFO";
  ::close(fifo);
  const int ir = ::open(host("/dev/uirt0").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(ir, 0);
  EXPECT_EQ(::read(ir, &byte, 1), -1) << "no scancode in the IR receiver's FIFO";
  EXPECT_EQ(errno, EAGAIN);
  ::close(ir);
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.rec"));
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/folder.rec"));
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing outside touched";
  // A name of the folder records as before.
  ASSERT_EQ(tool.call("udp control 2 1 good.rec").status(), 0);
  ASSERT_EQ(tool.call("udp call DTT_GetVersion 1").status(), 0);
  ASSERT_EQ(tool.call("udp control 2 0").status(), 0);
  const std::vector<uint8_t> rec = read_file(folder + "/good.rec");
  ASSERT_EQ(rec.size(), 96u);
  EXPECT_EQ(word(rec, 84), version_word());
  std::filesystem::remove_all(outside);
}

// A recording is bounded: the call whose frame would pass the cap is not run
// and answers the failure, the recording stops with one line and the file
// holds the whole frames before it; calls and the server go on. A name
// with a control character is refused and shown escaped, never as a line.
TEST_F(Loma, ARecordingStopsAtItsCapAndTheServerGoesOn) {
  auto control = [](const std::string& name, uint32_t value) {
    std::vector<uint8_t> frame = header(kLomaControl, "", kLomaHeaderBytes);
    LomaFrame f;
    std::memcpy(&f, frame.data(), sizeof f);
    std::memcpy(f.name, name.data(), std::min(name.size(), sizeof f.name - 1));
    f.subcode = kLomaRecord;
    f.result = value;
    std::memcpy(frame.data(), &f, sizeof f);
    return LOMA_Execute(frame.data(), kLomaHeaderBytes);
  };
  struct Hostile {
    const char* name;
    const char* shown;
  } hostile[] = {
      {"a\nLOMA: UDP port 1, TCP port 2", "a\\x0ALOMA: UDP port 1, TCP port 2"},
      {"esc\x1b[2J.rec", "esc\\x1B[2J.rec"},
      {"bell\a.rec", "bell\\x07.rec"},
  };
  for (const Hostile& h : hostile) {
    tap_->mark();
    EXPECT_EQ(control(h.name, 1), kLomaFailed) << h.shown;
    EXPECT_EQ(tap_->count(std::string("Failed to open the file ") + h.shown + ".\n"), 1u) << h.shown;
    EXPECT_EQ(tap_->count("\x1b"), 0u) << "no escape reaches the console";
    EXPECT_EQ(tap_->count("\nLOMA: UDP port 1"), 0u) << "no forged line";
  }
  EXPECT_FALSE(std::filesystem::exists(host(std::string(kLomaRecordFolder) + "/a")));

  ASSERT_EQ(control("big.rec", 1), kLomaDone);
  std::vector<uint8_t> call = header(kLomaCall, "DTT_GetVersion", kLomaFrameBytes, 1);
  add_record(&call, kLomaFrameBytes - kLomaHeaderBytes - 8, kLomaFrameBytes - kLomaHeaderBytes - 8);
  auto run = [&call] {
    std::vector<uint8_t> frame = call;
    return LOMA_Execute(frame.data(), kLomaFrameBytes);
  };
  const uint32_t fits = kLomaRecordCap / kLomaFrameBytes;
  for (uint32_t i = 0; i < fits; ++i) ASSERT_EQ(run(), kLomaDone) << i;
  const std::string file = host(std::string(kLomaRecordFolder) + "/big.rec");
  EXPECT_EQ(std::filesystem::file_size(file), uint64_t{fits} * kLomaFrameBytes);
  tap_->mark();
  EXPECT_EQ(run(), kLomaFailed) << "the call past the cap";
  EXPECT_EQ(tap_->count("the recording stops\n"), 1u);
  EXPECT_EQ(tap_->count("saved"), 0u);
  EXPECT_EQ(run(), kLomaDone) << "calls run again, unrecorded";
  EXPECT_EQ(std::filesystem::file_size(file), uint64_t{fits} * kLomaFrameBytes);
  EXPECT_LE(std::filesystem::file_size(file), kLomaRecordCap);
  EXPECT_EQ(tap_->count("the recording stops\n"), 1u) << "one line";

  start_server();
  Tool tool;
  ASSERT_TRUE(tool.ready());
  Reply r = tool.call("udp call DTT_GetVersion 1");
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(r.result(), version_word());
  std::filesystem::remove(file);
}

// The recording folder is bounded as a whole: a new name after the cap line
// finds no room, another name's recording stops where the folder's files
// reach the cap, and a name recorded again counts without its old bytes. A
// name the frame's field could not hold, one with a C1 control character or
// bytes that are no UTF-8 is refused with its line; a name of other
// characters records, and its success line shows it escaped. Each recorded
// call's "saved successfully." goes through the flood's repeats.
TEST_F(Loma, TheRecordingFolderIsBoundedAsAWholeAndItsNamesAreChecked) {
  auto control = [](const std::string& name, uint32_t value) {
    std::vector<uint8_t> frame = header(kLomaControl, "", kLomaHeaderBytes);
    LomaFrame f;
    std::memcpy(&f, frame.data(), sizeof f);
    std::memcpy(f.name, name.data(), std::min(name.size(), sizeof f.name));
    f.subcode = kLomaRecord;
    f.result = value;
    std::memcpy(frame.data(), &f, sizeof f);
    return LOMA_Execute(frame.data(), kLomaHeaderBytes);
  };
  struct Refused {
    std::string name;
    const char* line;
  } refused[] = {
      {std::string(64, 'n'), "fills the frame's 64 bytes of name: the name sent was longer, refused\n"},
      {std::string(70, 'n'), "fills the frame's 64 bytes of name: the name sent was longer, refused\n"},
      {"csi\xC2\x9B[2J.rec", "\"csi\\xC2\\x9B[2J.rec\" is no file name of the recording folder"},
      {"raw\x9B[2J.rec", "\"raw\\x9B[2J.rec\" is no file name of the recording folder"},
      {"nel\xC2\x85.rec", "\"nel\\xC2\\x85.rec\" is no file name of the recording folder"},
      // A lead byte whose continuation is missing: every byte after the lead counts.
      {"cut\xC3(.rec", "\"cut\\xC3(.rec\" is no file name of the recording folder"},
      {"cut\xE2(\xA1.rec", "\"cut\\xE2(\\xA1.rec\" is no file name of the recording folder"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.line);
    tap_->mark();
    EXPECT_EQ(control(r.name, 1), kLomaFailed);
    EXPECT_EQ(tap_->count(r.line), 1u);
    EXPECT_EQ(tap_->count("\xC2\x9B"), 0u) << "no CSI reaches the console";
    EXPECT_EQ(tap_->count("\x9B"), 0u);
  }
  ASSERT_EQ(control(std::string(63, 'n'), 1), kLomaDone) << "the longest name the field holds";
  tap_->mark();
  ASSERT_EQ(control("caf\xC3\xA9 \xE2\x82\xAC.rec", 1), kLomaDone);
  EXPECT_EQ(tap_->count("succeeded in opening the file caf\xC3\xA9 \xE2\x82\xAC.rec.\n"), 1u);

  // Others' recordings fill the folder but two frames' room (a sparse file: its size counts, not its blocks).
  const std::string folder = host(kLomaRecordFolder);
  {
    std::ofstream(folder + "/others.rec");
  }
  std::filesystem::resize_file(folder + "/others.rec", kLomaRecordCap - 2 * kLomaFrameBytes);
  std::vector<uint8_t> call = header(kLomaCall, "DTT_GetVersion", kLomaFrameBytes, 1);
  add_record(&call, kLomaFrameBytes - kLomaHeaderBytes - 8, kLomaFrameBytes - kLomaHeaderBytes - 8);
  auto run = [&call] {
    std::vector<uint8_t> frame = call;
    return LOMA_Execute(frame.data(), kLomaFrameBytes);
  };
  ASSERT_EQ(control("next.rec", 1), kLomaDone);
  EXPECT_EQ(run(), kLomaDone);
  EXPECT_EQ(run(), kLomaDone);
  tap_->mark();
  EXPECT_EQ(run(), kLomaFailed) << "the folder is full";
  EXPECT_EQ(tap_->count("the recording stops\n"), 1u);
  EXPECT_EQ(std::filesystem::file_size(folder + "/next.rec"), 2u * kLomaFrameBytes);
  tap_->mark();
  EXPECT_EQ(control("after.rec", 1), kLomaFailed) << "a new name after the cap line";
  EXPECT_EQ(tap_->count("no room for after.rec, refused\n"), 1u);
  EXPECT_EQ(run(), kLomaDone) << "the call runs, unrecorded";
  EXPECT_FALSE(std::filesystem::exists(folder + "/after.rec"));
  // The same name again starts from nothing: its two frames fit again.
  ASSERT_EQ(control("next.rec", 1), kLomaDone);
  EXPECT_EQ(run(), kLomaDone);
  EXPECT_EQ(run(), kLomaDone);
  EXPECT_EQ(run(), kLomaFailed);
  uint64_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) total += e.file_size();
  EXPECT_LE(total, kLomaRecordCap) << "the folder as a whole";
  std::filesystem::remove(folder + "/others.rec");

  // A flood of recorded calls: a few "saved successfully." lines a second, the rest counted.
  ASSERT_EQ(control("flood.rec", 1), kLomaDone);
  const std::vector<uint8_t> small = header(kLomaCall, "DTT_GetVersion", kLomaHeaderBytes);
  auto record = [&small] {
    std::vector<uint8_t> frame = small;
    return LOMA_Execute(frame.data(), kLomaHeaderBytes);
  };
  tap_->mark();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(record(), kLomaDone);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const size_t lines = tap_->count("saved successfully.\n");  // the second's burst shared with the calls above
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, (seconds.count() + 1) * board::kRepeatsBurst) << "not a line a call";
  EXPECT_TRUE(vyrtest::wait_until(
      [&] {
        record();
        return printed(" more like it (saved successfully.)\n");
      },
      "the count line"));
  EXPECT_EQ(std::filesystem::file_size(folder + "/flood.rec") % kLomaHeaderBytes, 0u) << "every call recorded whole";
  ASSERT_EQ(control("", 0), kLomaDone);
}

// A flood of refused frames costs the console a few lines a second: the
// first ones printed, the rest counted into one line a second.
TEST_F(Loma, AFloodOfRefusedFramesPrintsAFewLinesAndACountASecond) {
  const std::vector<uint8_t> unknown = header(kLomaCall, "DTT_Flood", kLomaHeaderBytes);
  auto refuse = [&unknown] {
    std::vector<uint8_t> frame = unknown;
    return LOMA_Execute(frame.data(), kLomaHeaderBytes);
  };
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(refuse(), kLomaFailed);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const size_t lines = tap_->count("Cannot found the function entry [DTT_Flood]");
  EXPECT_GE(lines, board::kRepeatsBurst);
  EXPECT_LE(lines, (seconds.count() + 1) * board::kRepeatsBurst) << "not a line a frame";
  // The count goes out as the next second begins.
  EXPECT_TRUE(vyrtest::wait_until(
      [&] {
        refuse();
        return printed(" more like it (Cannot found the function entry)\n");
      },
      "the count line"));
}

TEST_F(Loma, StopAndAnEmptyDatagramEndTheServer) {
  start_server();
  {
    Tool tool;
    Reply r = tool.call("udp control 0 0");
    EXPECT_EQ(r.status(), 0) << "the stop is answered";
    EXPECT_TRUE(server_ended());
    EXPECT_EQ(tool.ask("tcp connect?"), "refused");
    EXPECT_EQ(count("LOMA: the server ends: a stop request came\n"), 1u) << "one line says why";
  }
  LOMA_HostForget();
  start_server();
  Tool tool;
  EXPECT_EQ(tool.ask("udp empty"), "sent");
  EXPECT_TRUE(server_ended());
  EXPECT_EQ(count("LOMA: the server ends: an empty datagram came from host 0100007f, port "), 1u);
}

// ---- TCP ----------------------------------------------------------------------------------------------

TEST_F(Loma, TcpClientsAreTakenOneAtATime) {
  start_server();
  Tool tool;
  Reply r = tool.call("tcp call DTT_GetVersion 1");
  EXPECT_EQ(r.bytes(), 96) << "TCP answers what came";
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
  EXPECT_TRUE(printed("Server: connect from host 0100007f, port ")) << out();
  EXPECT_EQ(tool.ask("tcp open"), "opened 2");
  r = tool.call("tcp call DTT_GetVersion 0");
  EXPECT_EQ(r.bytes(), 96) << r.line;
  EXPECT_EQ(tool.ask("tcp eof? 0"), "closed") << "the second client closed the first";
  EXPECT_EQ(count("Server: connect from host 0100007f"), 2u);
  EXPECT_TRUE(LOMA_HostServing());
  // Closing the only connection ends the server, with a line that says so.
  EXPECT_EQ(tool.ask("tcp close 1"), "closed");
  EXPECT_TRUE(server_ended());
  EXPECT_TRUE(printed("LOMA: the server ends: the client from host 0100007f, port ")) << out();
  EXPECT_EQ(count(" closed its connection\n"), 1u);
}

TEST_F(Loma, ATcpFrameInTwoPartsRunsOnceWholeWithUdpServedBetween) {
  std::filesystem::create_directories(host("/mnt/nvram"));
  {
    std::ofstream f(host("/mnt/nvram/count.bin"), std::ios::binary);
    for (uint32_t k = 1; k <= 8; ++k) f.write(reinterpret_cast<const char*>(&k), 4);
  }
  start_server();
  Tool tool;
  ASSERT_EQ(
      tool.call(parameter_call("tcp", "DTT_GetParameter", 0, 29, 0, 24, "/mnt/nvram/count.bin", 6, "s")).words()[2],
      32u);
  // The segment read in two parts: 100 bytes, a UDP call, the rest.
  const std::string segment = parameter_call("tcp", "DTT_GetParameter", 0, 29, 0, 25, "2,0");
  EXPECT_EQ(tool.ask("tcp part 100 " + segment.substr(4)), "held 72");
  Reply u = tool.call("udp call DTT_GetVersion 1");
  EXPECT_EQ(u.status(), 0) << "UDP served while the TCP frame is not whole";
  Reply r = tool.call("tcp rest");
  EXPECT_EQ(r.bytes(), 172) << r.line;
  EXPECT_EQ(r.words()[2], 1u);
  EXPECT_EQ(r.words()[3], 2u);
  EXPECT_EQ(count("DTT:this seg read length: 8\n"), 1u) << "it ran once";
  // Two frames in one write: both run, in order.
  const std::string both = tool.ask("tcp twice " + segment.substr(4));
  const size_t bar = both.find(" | ");
  ASSERT_NE(bar, std::string::npos) << both;
  EXPECT_EQ(dtttest::parse_reply(both.substr(0, bar)).words()[2], 3u) << both;
  EXPECT_EQ(dtttest::parse_reply(both.substr(bar + 3)).words()[2], 5u) << both;
}

TEST_F(Loma, ATcpStopIsAnsweredThenThePortRefuses) {
  start_server();
  Tool tool;
  Reply r = tool.call("tcp control 0 0");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.bytes(), 96);
  EXPECT_TRUE(server_ended());
  EXPECT_EQ(tool.ask("tcp connect?"), "refused");
}

TEST_F(Loma, TcpBytesThatCannotBeAFrameEndTheConnectionNotTheServer) {
  std::vector<uint8_t> stop(kLomaHeaderBytes, 0);  // a stop as it would run without its magic and length
  stop[8] = kLomaControl;
  std::vector<uint8_t> longer = header(kLomaCall, "DTT_GetVersion", 108, 1);
  add_record(&longer, 1000, 4);
  longer.insert(longer.end(), stop.begin(), stop.end());
  std::vector<uint8_t> past = header(kLomaCall, "DTT_GetVersion", 100, 1);
  past.resize(100);
  std::vector<uint8_t> then_none = header(kLomaCall, "DTT_GetVersion", kLomaHeaderBytes);
  then_none.insert(then_none.end(), stop.begin(), stop.end());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool answered;  // a frame before the bytes that are none
  } cases[] = {
      {"a record declaring more bytes than its frame holds, then a stop", longer, false},
      {"a record's header past the frame's length", past, false},
      {"a word 4 followed by zeros", stop, false},
      {"a length below a header's", header(kLomaControl, "", kLomaHeaderBytes - 1), false},
      {"a length beyond the largest frame", header(kLomaControl, "", kLomaFrameBytes + 1), false},
      {"a wrong magic", header(kLomaCall, "DTT_GetVersion", kLomaHeaderBytes, 0, 0x5A5AA5A4), false},
      {"a frame, then a stop without its magic", then_none, true},
  };
  start_server();
  Tool tool;
  for (const auto& c : cases) {
    tap_->mark();
    ASSERT_EQ(tool.ask("tcp open").rfind("opened ", 0), 0u);
    EXPECT_EQ(tool.ask("tcp raw " + hex(c.bytes)), "sent");
    if (c.answered) {
      const Reply r = tool.call("tcp reply 96");
      EXPECT_EQ(r.status(), 0) << c.what << ": " << r.line;
      EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word()) << c.what;
    }
    EXPECT_EQ(tool.ask("tcp eof? -1"), "closed") << c.what;
    EXPECT_EQ(tap_->count(": its connection is closed\n"), 1u) << c.what << "\n" << out();
    EXPECT_TRUE(LOMA_HostServing()) << c.what;
    // The next client is answered.
    ASSERT_EQ(tool.ask("tcp open").rfind("opened ", 0), 0u);
    const Reply r = tool.call("tcp call DTT_GetVersion 1");
    EXPECT_EQ(r.bytes(), 96) << c.what << ": " << r.line;
    EXPECT_EQ(r.status(), 0) << c.what;
  }
}

TEST_F(Loma, ANewConnectionTakesOverAndDropsTheOldClientsUnfinishedFrame) {
  chip::reg_poke(0x1758, 0x11);
  start_server();
  Tool tool;
  ASSERT_EQ(tool.call("udp control 1 1").status(), 0);  // the trace says when the server has read
  const std::string write = parameter_call("tcp", "DTT_SetParameter", 0, 29, 0, 13, "0x1758,0,32,0x77");
  tap_->mark();
  EXPECT_EQ(tool.ask("tcp part 100 " + write.substr(4)).rfind("held ", 0), 0u);
  ASSERT_TRUE(vyrtest::wait_until([&] { return tap_->count("Received a new TCP command.\n") == 1; },
                                  "the server reading the first client's part"));
  // A second client sends the rest: it is no frame of its own, and the
  // first client's part is gone.
  ASSERT_EQ(tool.ask("tcp open"), "opened 2");
  EXPECT_EQ(tool.ask("tcp rest"), "none");
  EXPECT_TRUE(printed("LOMA: a new connection takes the place of the client from host 0100007f, port ")) << out();
  EXPECT_TRUE(printed(": the 100 bytes of its unfinished frame are dropped\n")) << out();
  EXPECT_EQ(tool.ask("tcp eof? 0"), "closed") << "the first client";
  EXPECT_EQ(chip::reg_peek(0x1758), 0x11u) << "the write never ran";
  ASSERT_EQ(tool.ask("tcp open").rfind("opened ", 0), 0u);
  const Reply r = tool.call("tcp call DTT_GetVersion 1");
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
}

TEST_F(Loma, AClientThatNeverReadsHoldsNoOneElse) {
  start_server();
  const int s = stalled_client();
  ASSERT_GE(s, 0) << out();
  Tool tool;
  // Each answer within a second while the client stays stalled (a server
  // that waited for it would answer none); the slowest is recorded.
  double slowest = 0;
  const auto timed = [&](const std::string& command) {
    const auto asked = std::chrono::steady_clock::now();
    const Reply r = tool.call(command);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    slowest = std::max(slowest, took);
    EXPECT_EQ(r.bytes(), 96) << command << ": " << r.line;
    EXPECT_EQ(r.number("length"), 96) << command << ": its own reply, none of the stalled client's";
    EXPECT_EQ(r.status(), 0) << command;
    EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word()) << command;
    EXPECT_LT(took, 1.0) << command;
  };
  for (int k = 0; k < 3; ++k) timed("udp call DTT_GetVersion 1");
  uint8_t byte;
  EXPECT_EQ(::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT), 1) << "the client is still served, its replies wait";
  // A second client is taken and answered: it takes the first one's place,
  // and no byte the first one left unread reaches it (its replies follow
  // one another whole).
  timed("tcp call DTT_GetVersion 1");
  timed("tcp call DTT_GetVersion 1");
  EXPECT_TRUE(printed("LOMA: a new connection takes the place of the client from host 0100007f")) << out();
  timed("udp call DTT_GetVersion 1");
  RecordProperty("slowest_round_trip_ms", static_cast<int>(slowest * 1000));
  ::close(s);
}

// A loop that ends while its client reads nothing keeps none of the
// client's replies for whoever takes them next.
TEST_F(Loma, AnEndedLoopKeepsNoReplyOfItsStalledClient) {
  start_server();
  const int s = stalled_client();
  ASSERT_GE(s, 0) << out();
  stop_server();
  uint8_t rest[256];
  EXPECT_EQ(LOMA_TcpTakeReplies(rest, sizeof rest), 0u);
  ::close(s);
}

TEST_F(Loma, AResetClientEndsTheServerNotTheProgram) {
  start_server();
  Tool tool;
  ASSERT_EQ(tool.call("tcp call DTT_GetVersion 1").status(), 0);
  EXPECT_EQ(tool.ask("tcp reset"), "reset");
  EXPECT_TRUE(server_ended()) << "treated as the client closing";
  EXPECT_FALSE(printed("read: "));
}

TEST_F(Loma, ABoundPortEndsTheProgramWithStatusOne) {
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    // A port of the host's choosing that this socket holds, then the server told to listen on it.
    const int s = ::socket(AF_INET, type, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t size = sizeof a;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size), 0);
    if (type == SOCK_STREAM) {
      ASSERT_EQ(::listen(s, 1), 0);
    }
    static uint16_t taken;
    static int taken_type;
    taken = ntohs(a.sin_port);
    taken_type = type;
    const int status = vyrtest::run_in_child(
        [](void*) -> int {
          LOMA_HostSetExit([](int code) {
            std::fflush(nullptr);
            _exit(code);
          });
          LOMA_HostSetPorts(taken_type == SOCK_DGRAM ? taken : 0, taken_type == SOCK_STREAM ? taken : 0);
          LOMA_Run(nullptr);
          return 0;
        },
        nullptr);
    EXPECT_EQ(status, 1) << (type == SOCK_STREAM ? "TCP" : "UDP");
    ::close(s);
  }
}

// A set started with its standard input closed: the server's first socket
// is descriptor 0, and it is served as any other.
TEST_F(Loma, ASocketOnDescriptorZeroIsServed) {
  const int status = vyrtest::run_in_child(
      [](void*) -> int {
        ::close(0);
        std::thread server([] { LOMA_Run(nullptr); });
        const bool serving = vyrtest::wait_until([] { return LOMA_HostServing(); }, "the server serving");
        int type = 0;
        socklen_t size = sizeof type;
        const bool udp_on_zero = ::getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_DGRAM;
        int answer = 3;
        if (serving && udp_on_zero) {
          Tool tool;
          const Reply r = tool.call("udp call DTT_GetVersion 1");
          answer = r.status() == 0 && r.bytes() == 96 ? 0 : 1;
        } else {
          answer = serving ? 2 : 4;
        }
        LOMA_HostStop();
        server.join();
        return answer;
      },
      nullptr);
  EXPECT_EQ(status, 0) << "1: the call was not answered; 2: the UDP socket is not descriptor 0; 4: no server";
}

TEST_F(Loma, SocketsListenOnTheLoopbackOnly) {
  start_server();
  uint16_t udp = 0, tcp = 0;
  LOMA_HostPorts(&udp, &tcp);
  ASSERT_NE(udp, 0);
  ASSERT_NE(tcp, 0);
  EXPECT_TRUE(printed("LOMA: UDP port " + std::to_string(udp) + ", TCP port " + std::to_string(tcp) + "\n")) << out();
  for (const auto& [options, port] : {std::pair{"-lunH", udp}, std::pair{"-ltnH", tcp}}) {
    FILE* p = ::popen((std::string("ss ") + options + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    ::pclose(p);
    const std::string number = ":" + std::to_string(port) + " ";
    int seen = 0;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      if (line.find(number) == std::string::npos) continue;
      ++seen;
      EXPECT_NE(line.find("127.0.0.1" + number), std::string::npos) << line;
    }
    EXPECT_EQ(seen, 1) << options << "\n" << text;
  }
}

// ---- Serial -----------------------------------------------------------------------------------------

class LomaSerial : public Loma {
 protected:
  void SetUp() override {
    Loma::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(board::serial_far_end(2), nullptr) << "the host has no pseudo-terminals";
    start_server("/dev/ttyS2");
    ASSERT_TRUE(printed("LOMA: Open serial port /dev/ttyS2\n"));
    tool_ = std::make_unique<Tool>(std::vector<std::string>{"--serial", board::serial_far_end(2)});
    ASSERT_TRUE(tool_->ready());
  }
  void TearDown() override {
    tool_.reset();
    Loma::TearDown();
  }
  std::unique_ptr<Tool> tool_;
};

TEST_F(LomaSerial, TheLineIsRaw8N1At115200) {
  EXPECT_TRUE(printed("Setup Serial Handle: 0x"));
  const int fd = ::open(board::serial_board_end(2), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP | INPCK), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(LomaSerial, FramesAreAnsweredAndGarbageIsDropped) {
  Reply r = tool_->call("serial call DTT_GetVersion 1");
  EXPECT_EQ(r.bytes(), 96) << r.line;
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
  // Bytes before a frame's start.
  EXPECT_EQ(tool_->ask("serial raw 1122"), "sent");
  r = tool_->call("serial call DTT_GetVersion 1");
  EXPECT_EQ(r.status(), 0) << r.line;
  EXPECT_TRUE(printed("Not a header: 0x11\nNot a header: 0x22\n"));
  // A wrong magic: no reply; the next frame is answered.
  EXPECT_EQ(tool_->ask("serial raw a5a55a5b60000000" + std::string(176, '0')), "sent");
  r = tool_->call(parameter_call("serial", "DTT_GetParameter", 0, 29, 0, 12, "0x1758,0,8,0"));
  EXPECT_EQ(r.bytes(), 120) << r.line;
  EXPECT_TRUE(printed("Wrong message: 0x5b5aa5a5\n")) << out();
  // Lengths outside 96 to 20480 are refused the same way.
  const struct {
    const char* length;  // the length field's bytes
    const char* line;
  } lengths[] = {{"01500000", "Wrong message: 0x5001\n"}, {"5f000000", "Wrong message: 0x5f\n"}};
  for (const auto& k : lengths) {
    tap_->mark();
    EXPECT_EQ(tool_->ask(std::string("serial raw a5a55a5a") + k.length + std::string(176, '0')), "sent");
    r = tool_->call("serial call DTT_GetVersion 1");
    EXPECT_EQ(r.status(), 0) << k.length << " " << r.line;
    EXPECT_EQ(r.bytes(), 96);
    EXPECT_EQ(tap_->count("Wrong message: 0x"), 1u) << k.length;
    EXPECT_EQ(tap_->count(k.line), 1u) << k.length;
  }
  // Two frames in one write: both answered.
  const std::string both = tool_->ask("serial twice call DTT_GetVersion 1");
  EXPECT_EQ(both, "bytes=96 status=0 result=" + std::to_string(static_cast<int32_t>(version_word())) +
                      " length=96 words= | bytes=96 status=0 result=" +
                      std::to_string(static_cast<int32_t>(version_word())) + " length=96 words=");
  // Failures keep the frame's own length.
  r = tool_->call("serial call DTT_Nothing 1 0:v:1");
  EXPECT_EQ(r.status(), -1);
  EXPECT_EQ(r.bytes(), 108);
}

TEST_F(LomaSerial, AFrameThatStopsHalfwayHoldsNoOneElse) {
  // Once the server has looked at the line (the byte before the frame),
  // half a frame comes, then nothing for a while.
  EXPECT_EQ(tool_->ask("serial raw 11"), "sent");
  ASSERT_TRUE(vyrtest::wait_until([&] { return printed("Not a header: 0x11\n"); }, "the server reading the line"));
  EXPECT_EQ(tool_->ask("serial part 50 call DTT_GetVersion 1"), "held 46");
  Tool network;
  for (int k = 0; k < 3; ++k) {
    const Reply r = network.call("udp call DTT_GetVersion 1");
    EXPECT_EQ(r.bytes(), 96) << r.line;
    EXPECT_EQ(r.status(), 0);
  }
  EXPECT_EQ(network.call("tcp call DTT_GetVersion 1").status(), 0);
  // The rest of the frame: the whole frame is answered.
  const Reply r = tool_->call("serial rest");
  EXPECT_EQ(r.bytes(), 96) << r.line;
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
}

// Half a frame read by a server that then ends: the next server on the line
// starts at a frame's beginning, so a whole frame is answered and nothing of
// it is taken for bytes before a header.
TEST_F(LomaSerial, AServerStartedAgainForgetsTheHalfFrameOfTheOneBefore) {
  const int board_end = ::open(board::serial_board_end(2), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(board_end, 0);
  const auto unread = [board_end] {
    int n = -1;
    return ::ioctl(board_end, FIONREAD, &n) == 0 ? n : -1;
  };
  // The half frame waits whole at the board end before a server reads it:
  // the line's relay hands it over later than the tool answers, so only
  // then does an empty board end mean that the server took it.
  stop_server();
  EXPECT_EQ(tool_->ask("serial part 50 call DTT_GetVersion 1 0:v:1"), "held 58");
  ASSERT_TRUE(vyrtest::wait_until([&] { return unread() == 50; }, "the half frame at the board end"));
  start_server("/dev/ttyS2");
  ASSERT_TRUE(vyrtest::wait_until([&] { return unread() == 0; }, "the server taking the half frame"));
  stop_server();
  start_server("/dev/ttyS2");
  ::close(board_end);
  tap_->mark();
  for (int k = 0; k < 2; ++k) {
    const Reply r = tool_->call("serial call DTT_GetVersion 1");
    EXPECT_EQ(r.bytes(), 96) << r.line;
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(static_cast<uint32_t>(r.result()), version_word());
  }
  EXPECT_EQ(tap_->count("Not a header"), 0u) << out();
}

// ---- Board control starts the server ------------------------------------------------------------

TEST_F(Loma, BoardControlsThreadServesUntilTheStop) {
  DTT_HostForget();
  ASSERT_EQ(bfs::mkdirs("/sys/class/net/lo"), 0);
  ASSERT_EQ(bcm_dtt_init(), 0);
  EXPECT_TRUE(printed("Init Tuning Modules \n"));
  EXPECT_EQ(count(" Not Supported Component ( 13) \n"), 0u) << "overlay 19 opens instance 3 and its line buffer";
  EXPECT_EQ(count("HwlOvl_"), 0u) << "no failure line";
  ASSERT_TRUE(vyrtest::wait_until([] { return LOMA_HostServing(); }, "board control's server serving"));
  Tool tool;
  EXPECT_EQ(tool.call("udp call DTT_GetVersion 1").status(), 0);
  Reply r = tool.call("tcp control 0 0");
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(bcm_dtt_HostJoin()) << "board control's thread ended with the server";
  EXPECT_EQ(tool.ask("tcp connect?"), "refused");
  LOMA_HostSetExit(nullptr);
}

}  // namespace
