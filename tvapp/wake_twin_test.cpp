// wake_twin's arguments as a script gives them: a stretch above 0 seconds
// and rates above 0 up to 100,000 wake-ups a second; anything else answers
// 2 before a thread starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status = -1;  // the exit code, -1 when it did not exit
  std::string out;
};

Outcome wake_twin(const std::string& args) {
  Outcome r;
  FILE* p = ::popen((std::string(WAKE_TWIN) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
  const int status = ::pclose(p);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

TEST(WakeTwin, TakesRatesAboveZeroUpTo100000WakeUpsASecond) {
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"0.5 100000", 0}, {"0.5 1000 100000", 0}, {"0.5 100001", 2}, {"0.5 100000.5", 2}, {"0.5 1000 0", 2},
      {"0.5 -1", 2},     {"0.5 rate", 2},        {"0 1000", 2},     {"0.5", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = wake_twin(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(r.out.rfind("wake_twin: percent=", 0), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, "") << "nothing measured";
    }
  }
}

}  // namespace
