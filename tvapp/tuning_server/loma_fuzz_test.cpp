// Floods of random frames and of well-formed frames flipped by zzuf on each
// transport, under the sanitizers: every reply has a status of 0, -1 or -6
// and is no longer than its frame, TCP bytes that are no frame end their
// connection and nothing else, the server keeps serving, and neither
// the registers nor the NVRAM files change but by the well-formed calls.
// The tool leaves out of a flood the frames that could change the set or
// stop the server (it mirrors how the server reads them), so that the
// state after the flood proves nothing else did.
#include <filesystem>
#include <fstream>
#include <map>

#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"
#include "tvapp/tuning_server/loma.h"

namespace {

using dtttest::parameter_call;
using dtttest::Reply;
using dtttest::Tool;

constexpr uint32_t kWatched[] = {0x1758, 0x176C, 0x954, 0x179C, 0x17A0};

class Flood : public dtttest::TuningMachine, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    uint32_t pattern = 0x13572468;
    for (uint32_t r : kWatched) chip::reg_poke(r, pattern += 0x01010101);
    std::ofstream(host("/mnt/nvram") + "/APP_NVRAM.dat") << "[volume]=<30>\n";
  }
  std::map<std::string, std::string> nvram() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(host("/mnt/nvram"))) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      files[e.path().string()] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    return files;
  }
  static std::vector<uint32_t> registers() {
    std::vector<uint32_t> v;
    for (uint32_t r : kWatched) v.push_back(chip::reg_peek(r));
    return v;
  }
};

TEST_P(Flood, FramesOfAnyShapeGetSoundRepliesAndChangeNothing) {
  const std::string transport = GetParam();
  if (transport == "serial") {
    ASSERT_NE(board::serial_far_end(2), nullptr);
    start_server("/dev/ttyS2");
  } else {
    start_server();
  }
  std::vector<std::string> options;
  if (transport == "serial") options = {"--serial", board::serial_far_end(2)};
  Tool tool(options);
  ASSERT_TRUE(tool.ready());
  const std::vector<uint32_t> regs = registers();
  const auto files = nvram();
  const std::string work = machine_->root() + "/host";
  for (int seed : {1, 2}) {
    const std::string verdict = tool.ask(transport + " fuzz " + std::to_string(seed) + " 250 " + work);
    const Reply v = dtttest::parse_reply("bytes=0 " + verdict);
    EXPECT_EQ(v.number("bad"), 0) << verdict;
    EXPECT_GE(v.number("frames"), 200) << verdict;
    // Replies came, and among them calls carried out and frames refused; on
    // TCP, bytes that are no frame (most flipped headers) ended their
    // connection, and the next one was served.
    EXPECT_GE(v.number("replies"), transport == "serial" ? 30 : transport == "tcp" ? 60 : 200) << verdict;
    EXPECT_GE(v.number("done"), transport == "udp" ? 20 : 8) << verdict;
    EXPECT_GE(v.number("failed"), 20) << verdict;
    EXPECT_GE(v.number("many"), 5) << verdict;
    EXPECT_GE(v.number("ended"), transport == "tcp" ? 100 : 0) << verdict;
  }
  EXPECT_TRUE(LOMA_HostServing()) << "still serving";
  EXPECT_EQ(registers(), regs);
  EXPECT_EQ(nvram(), files);
  // A well-formed call still changes what it names, and only that.
  Reply r = tool.call(parameter_call(transport, "DTT_SetParameter", 0, 29, 0, 13, "0x1758,4,2,3"));
  EXPECT_EQ(r.status(), 0) << r.line;
  std::vector<uint32_t> now = regs;
  now[0] = (regs[0] & ~0x30u) | 0x30u;
  EXPECT_EQ(registers(), now);
}

INSTANTIATE_TEST_SUITE_P(Transports, Flood, ::testing::Values("udp", "tcp", "serial"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
