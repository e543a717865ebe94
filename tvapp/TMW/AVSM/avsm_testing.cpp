// The stream manager's test board and the readers of its recorded calls
// (see avsm_testing.h).
#include "tvapp/TMW/AVSM/avsm_testing.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm_event.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace avsmtest {

std::vector<Call> calls(const std::vector<std::string>& names) {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<Call> out;
  for (const steps::Entry& e : all) {
    bool wanted = names.empty();
    for (const std::string& n : names) wanted = wanted || n == e.name;
    if (wanted) out.push_back({e.name, std::vector<uint32_t>(e.words, e.words + e.count)});
  }
  return out;
}

std::vector<std::string> names(const std::vector<std::string>& only) {
  std::vector<std::string> out;
  for (const Call& c : calls(only)) out.push_back(c.name);
  return out;
}

std::vector<Call> calls_of(const std::string& prefix) {
  std::vector<Call> out;
  for (const Call& c : calls()) {
    if (c.name.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

void expect_in_order(const std::vector<Call>& calls, const std::vector<Expect>& expected) {
  size_t at = 0;
  for (size_t e = 0; e < expected.size(); ++e) {
    const Expect& x = expected[e];
    bool found = false;
    for (; at < calls.size() && !found; ++at) {
      const Call& c = calls[at];
      if (c.name != x.name || c.words.size() < x.words.size()) continue;
      found = true;
      for (size_t w = 0; w < x.words.size() && found; ++w) {
        found = x.words[w] == kAny || static_cast<uint32_t>(x.words[w]) == c.words[w];
      }
    }
    if (!found) {
      std::string words;
      for (int64_t w : x.words) words += " " + (w == kAny ? std::string("*") : std::to_string(w));
      ADD_FAILURE() << "expected call " << e << " (" << x.name << words << ") not found in order";
      return;
    }
  }
}

size_t count(const std::string& name) { return calls({name}).size(); }

std::string printed(const std::function<void()>& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> failure_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find(" FAILED : code=0x") != std::string::npos) out.push_back(line);
    at = end + 1;
  }
  return out;
}

namespace {

void no_sleep(uint32_t) {}

int child(void* arg) {
  const auto* body = static_cast<const std::function<void()>*>(arg);
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  Hwl_HostForgetContexts();
  Tspf_Process() = {};
  // The chip as board control keeps it open for the life of the set.
  HwlProcessContext* board = nullptr;
  if (Os_Initialize(1) != 1 || Hwl_Open(0, &board) != 0) {
    ADD_FAILURE() << "the chip does not open";
  } else {
    bcm_event_HostClear();
    bcm_event_Init();
    bcm_event_Enable(1);
    steps::clear();
    reset();
    (*body)();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return ::testing::Test::HasFailure() ? 1 : 0;
}

}  // namespace

void Board::SetUp() {
  steps::clear();
  reset();
  Tspf_Process() = {};
  tspftest::set_stamp(tspftest::Stamp::kAdvance);
  VyrCore_HostSetSleeper(no_sleep);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.tspf_microcode = VYR_TSPF_MICROCODE;
  machine_ = std::make_unique<vyrtest::TestMachine>(o);
  ASSERT_TRUE(machine_->ok());
  ASSERT_EQ(machine_->load_result(), 0);
}

void Board::TearDown() {
  machine_.reset();
  VyrCore_HostSetSleeper(nullptr);
  steps::clear();
  reset();
}

void Board::in_child(const std::function<void()>& body, int deadline_seconds) {
  ASSERT_TRUE(machine_);
  EXPECT_EQ(vyrtest::run_in_child(child, const_cast<std::function<void()>*>(&body), deadline_seconds), 0)
      << "the scenario's child failed (its expectations are printed above)";
}

}  // namespace avsmtest
