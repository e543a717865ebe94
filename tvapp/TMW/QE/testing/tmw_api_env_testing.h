// The fixture of the middleware API's tests: one host machine on the manual
// clock for the whole binary (the chip's counter gives the boot stages, the
// kernel the time of day), the API's state forgotten before each test, and
// a middleware subscriber that keeps every event it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"

namespace apitest {

struct Event {
  uint32_t id;
  std::vector<uint8_t> payload;
  uint32_t word() const;  // the first payload word, 0 when there is none
};

// The error reports the API composed, as the observer saw them.
struct Report {
  int32_t result;
  std::string file;
  std::string text;
};

class Api : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The events delivered since the test began.
  const std::vector<Event>& events() const;
  const std::vector<Report>& reports() const;
  // The names of the recorded steps since the test began, in order, of
  // those among `names`.
  std::vector<std::string> recorded(const std::vector<std::string>& names) const;
  // The argument words of the last call of a step.
  std::vector<uint32_t> last_words(const char* name) const;
  // The set as TMW_Init leaves it: initialised, in standby.
  void started_in_standby();
  // Initialised and awake, keys routed directly.
  void started_awake();
};

}  // namespace apitest
