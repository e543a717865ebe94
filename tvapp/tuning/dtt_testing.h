// Test support of the tuning server: a host machine with hwaccess loaded,
// chip 0 open and the NVM partitions mounted (board control's transfers
// write there), the tuning core started afresh, the standard output
// tapped; the LOMA server on a thread of the test process; and the tuning
// tool (loma_tool.py, Python 3 with python3-serial) as a child process
// that the test talks to a line at a time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_testing.h"
#include "platform/board/serial_line.h"
#include "platform/chip/chip.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning_server/loma.h"

namespace dtttest {

// ---- The tuning tool ----------------------------------------------------------------------------

// One reply line of the tool, taken apart ("bytes=96 status=0 ...").
struct Reply {
  bool ok = false;  // a reply came
  std::map<std::string, std::string> fields;
  std::string line;
  int64_t number(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? -99999 : std::strtoll(it->second.c_str(), nullptr, 0);
  }
  int64_t bytes() const { return number("bytes"); }
  int64_t status() const { return number("status"); }
  int64_t result() const { return number("result"); }
  // The words after the header.
  std::vector<uint32_t> words() const {
    std::vector<uint32_t> out;
    auto it = fields.find("words");
    if (it == fields.end()) return out;
    const char* p = it->second.c_str();
    while (*p) {
      char* end = nullptr;
      out.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 0)));
      if (end == p) break;
      p = *end == ',' ? end + 1 : end;
    }
    return out;
  }
};

inline Reply parse_reply(const std::string& line) {
  Reply r;
  r.line = line;
  r.ok = line.rfind("bytes=", 0) == 0;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string item = line.substr(at, end - at);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) r.fields[item.substr(0, eq)] = item.substr(eq + 1);
    at = end + 1;
  }
  return r;
}

class Tool {
 public:
  // The tool's options: "--serial PATH" and the like; it reaches the ports
  // the running server is bound to.
  explicit Tool(const std::vector<std::string>& options = {}) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {VYR_PYTHON3, VYR_LOMA_TOOL};
    uint16_t udp = 0, tcp = 0;
    LOMA_HostPorts(&udp, &tcp);
    if (udp) args.insert(args.end(), {"--udp", std::to_string(udp)});
    if (tcp) args.insert(args.end(), {"--tcp", std::to_string(tcp)});
    args.insert(args.end(), options.begin(), options.end());
    // Built before the fork: the child of a process with threads only
    // duplicates its descriptors and executes.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = ::fdopen(out[0], "r");
    ready_ = read_line() == "ready";
  }
  ~Tool() {
    if (to_ >= 0) {
      say("quit");
      ::close(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      if (!vyrtest::wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, "the tool's exit")) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  bool ready() const { return ready_; }
  // One command and its answer line.
  std::string ask(const std::string& command) {
    say(command);
    return read_line();
  }
  Reply call(const std::string& command) { return parse_reply(ask(command)); }

 private:
  void say(const std::string& command) {
    const std::string line = command + "\n";
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(to_, line.data() + done, line.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  std::string read_line() {
    if (!from_) return {};
    std::string s;
    int c;
    while ((c = std::fgetc(from_)) != EOF && c != '\n') s += static_cast<char>(c);
    return s;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
  bool ready_ = false;
};

// Word lists of the tool's parameter syntax.
inline std::string words_text(std::initializer_list<int64_t> words) {
  std::string s;
  for (int64_t w : words) s += (s.empty() ? "" : ",") + std::to_string(w);
  return s;
}
// The parameter call of the tool: DTT_SetParameter or DTT_GetParameter
// with handle, module, index, opcode and count by value and the values by
// reference and returned, placed first in the frame.
// `kind` "s" passes `values` as a string.
inline std::string parameter_call(const std::string& transport, const std::string& entry, int64_t handle,
                                  int64_t module, int64_t index, int64_t opcode, const std::string& values,
                                  int64_t count = -1, const std::string& kind = "r") {
  if (count < 0) count = static_cast<int64_t>(std::count(values.begin(), values.end(), ',') + 1);
  return transport + " call " + entry + " 1 5:" + kind + ":" + values + " 0:v:" + std::to_string(handle) +
         " 1:v:" + std::to_string(module) + " 2:v:" + std::to_string(index) + " 3:v:" + std::to_string(opcode) +
         " 4:v:" + std::to_string(count);
}

// ---- The machine ----------------------------------------------------------------------------------

class TuningMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
    machine_ = std::make_unique<vyrtest::TestMachine>();
    ASSERT_TRUE(machine_->ok());
    ASSERT_EQ(machine_->load_result(), 0);
    ASSERT_EQ(Hwl_Open(0, &context_), 0);
    ASSERT_EQ(bcm_NvmMount(), 0);
    ASSERT_EQ(bfs::mkdirs("/mnt/nvram/dtt"), 0);
    bcm_dtt_HostForget();
    bcm_dtt_RecoverAv();
    DTT_HostForget();
    // Board control's services, as board control hands them over at its start.
    bcm_dtt_AttachTuning();
    LOMA_HostForget();
    // Free ports of the host's choosing, so that suites run side by side.
    LOMA_HostSetPorts(0, 0);
    tap_ = std::make_unique<bcmtest::StdoutTap>();
  }
  void TearDown() override {
    stop_server();
    // A server board control started ends too.
    if (LOMA_HostServing()) LOMA_HostStop();
    bcm_dtt_HostJoin();
    tap_.reset();
    DTT_HostForget();
    LOMA_HostForget();
    bcm_dtt_HostForget();
    bcm_NvmUmount();
    while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
    context_ = nullptr;
    VyrCore_Terminate();
    Os_Initialize(0);
    VyrCore_HostForgetCore();
    machine_.reset();
  }

  // The core started, as board control starts it.
  void initialize() {
    ASSERT_EQ(DTT_Initialize(), 0);
    ASSERT_NE(DTT_ChipContext(), nullptr);
  }

  // The server on a thread of its own (`device` as LOMA_Run takes it),
  // serving once its sockets are open.
  void start_server(const char* device = nullptr) {
    device_ = device ? device : "";
    server_ = std::thread([this] { LOMA_Run(device_.empty() ? nullptr : device_.c_str()); });
    ASSERT_TRUE(vyrtest::wait_until([] { return LOMA_HostServing(); }, "the server serving"));
  }
  // Waits until the server's loop ended by itself (true), else stops it.
  bool server_ended() {
    const bool ended = vyrtest::wait_until([] { return !LOMA_HostServing(); }, "the server's loop ending");
    stop_server();
    return ended;
  }
  void stop_server() {
    if (!server_.joinable()) return;
    LOMA_HostStop();
    server_.join();
  }

  std::string host(const std::string& target) const {
    char out[PATH_MAX];
    return bfs::resolve(target.c_str(), out, sizeof out) == 0 ? std::string(out) : std::string();
  }
  // The whole standard output of the test (tap_->count counts since its mark).
  std::string out() const { return tap_->text(); }
  bool printed(const std::string& text) const { return out().find(text) != std::string::npos; }
  size_t count(const std::string& text) const {
    const std::string t = out();
    size_t n = 0;
    for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + text.size())) ++n;
    return n;
  }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  HwlProcessContext* context_ = nullptr;
  std::unique_ptr<bcmtest::StdoutTap> tap_;
  std::thread server_;
  std::string device_;
};

}  // namespace dtttest
