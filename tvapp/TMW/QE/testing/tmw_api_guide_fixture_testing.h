// The fixture of the caption, rating, guide and media entries' tests: the
// API tests' fixture with the set awake, no source on either path and no
// scan running.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"

namespace guidetest {

using Words = std::vector<uint32_t>;

class Guide : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    reset();
    started_awake();
  }
  void TearDown() override {
    reset();
    Api::TearDown();
  }
  // The channel agent's scan state: 1 full scan, 2 single channel, 3 none.
  static void scan_state(uint32_t state) { steps::output("channel_agent_get_scan_status", 0, &state, sizeof state); }
  // What a step writes through its out-argument at word `word`.
  template <typename T>
  static void out(const char* step, uint32_t word, const T& value) {
    steps::output(step, word, &value, sizeof value);
  }
  static uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
};

}  // namespace guidetest
