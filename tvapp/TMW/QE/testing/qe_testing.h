// Test helpers of the engine: board sources as board control describes
// them (behind its empty steps), the engine's error reports as seen by the
// report hook, and waits for what another thread brings about.
#pragma once

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/QE/testing/board_sources_testing.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"

namespace qetest {

// The API's error reports as steps of the journal, "tmw_report_error" with
// their five words (result, handle, source file, line, call text).
inline void journal_api_reports() {
  tmw_HostSetErrorObserver([](int32_t result, uint32_t handle, const char* file, int32_t line, const char* text) {
    steps::step("tmw_report_error", result, handle, file, line, text);
  });
}

// The board's tuner input as board control's defaults fill it: port words
// 1, 2, 1, 1, 0, 0, 1, 1, 1, 1, 0.
inline InputConfig tuner_input(uint32_t kind = BCM_INPUT_KIND_TUNER) {
  InputConfig c{};
  c.InputKind = kind;
  const uint32_t ports[BCM_INPUT_PORT_WORDS] = {1, 2, 1, 1, 0, 0, 1, 1, 1, 1, 0};
  std::memcpy(c.InputPortConfig, ports, sizeof ports);
  c.UdvPortConfig.CapturePort = 15;
  return c;
}

inline InputConfig plain_input(uint32_t kind) {
  InputConfig c{};
  c.InputKind = kind;
  c.InputPortConfig[0] = 3;
  return c;
}

// The source agent's record of the path as the agent reads it now.
inline PathSource path_source(int32_t path) {
  PathSource sources[APP_PATHS]{};
  source_agent_get_path_sources(sources);
  return sources[path];
}

// The record of a path that shows a digital channel of tuner source 0 on
// its own board path, for tests whose source agent stands in.
inline PathSource tuner_path_source(int32_t path) { return PathSource{path, 0, 1, 1, 1, 0, path}; }

// Board control's sources and its number of outputs (the viewing paths).
inline void set_board(const std::vector<InputConfig>& sources, uint32_t outputs = 2) {
  qe_board_set_sources(sources.data(), static_cast<uint32_t>(sources.size()));
  steps::output("BCM_GetNumOutputs", 0, &outputs, sizeof outputs);
}

// The board of the engine's tests: a tuner, a composite input and the USB
// media input, two outputs; its profile adds the auxiliary source 3.
inline void standard_board() {
  set_board({tuner_input(), plain_input(BCM_INPUT_KIND_COMPOSITE), plain_input(BCM_INPUT_KIND_USB)});
  profile_agent_init(0x000E);
}

// Every report of the engine's hook while in scope.
struct Report {
  int32_t result;
  uint32_t handle;
  std::string file;
  std::string text;
};
class Reports {
 public:
  Reports() {
    std::lock_guard<std::mutex> g(lock());
    list().clear();
    qe_HostSetErrorObserver(observe);
  }
  ~Reports() { qe_HostSetErrorObserver(nullptr); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;
  std::vector<Report> all() const {
    std::lock_guard<std::mutex> g(lock());
    return list();
  }
  // The reports with that text.
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (const Report& r : all()) n += r.text == text ? 1 : 0;
    return n;
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<Report>& list() {
    static std::vector<Report> l;
    return l;
  }
  static void observe(int32_t result, uint32_t handle, const char* file, int32_t, const char* text) {
    std::lock_guard<std::mutex> g(lock());
    list().push_back({result, handle, file ? file : "", text ? text : ""});
  }
};

// The names of the steps recorded since the journal was cleared, oldest
// first, of the steps whose names are listed (all when none are).
inline std::vector<std::string> recorded(const std::vector<std::string>& only = {}) {
  std::vector<steps::Entry> entries(steps::kMaxEntries);
  entries.resize(steps::entries(entries.data(), entries.size()));
  std::vector<std::string> names;
  for (const steps::Entry& e : entries) {
    const std::string name = e.name;
    bool wanted = only.empty();
    for (const std::string& o : only) wanted = wanted || o == name;
    if (wanted) names.push_back(name);
  }
  return names;
}

// The words of the most recent call of a step.
inline std::vector<uint32_t> last_words(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

// The tests' one wait for an event (platform/testing/wait.h).
using vyrtest::eventually;

}  // namespace qetest
