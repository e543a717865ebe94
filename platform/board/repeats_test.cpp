// Repeated console lines on the board clock: the first printed, the rest
// counted into at most one line a second, a new first after a quiet second.
#include "platform/board/repeats.h"

#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/clock/clock.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

std::vector<std::string> g_said;
void say(const char* text) { g_said.emplace_back(text); }

class Repeats : public boardtest::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    pc::use_manual();
    g_said.clear();
  }
};

TEST_F(Repeats, AFloodPrintsItsFirstLinesThenACountOnceASecond) {
  board::Repeats r;
  r.kind = "Not a header";
  const int burst = static_cast<int>(board::kRepeatsBurst);
  struct Step {
    uint64_t advance_ms;  // before the lines
    int lines;
    int printed;  // of them, let through
    std::vector<std::string> said;
  } steps[] = {
      {0, 10000 + burst, burst, {}},                          // the first ones, then counted
      {999, 1, 0, {}},                                        // still within the second
      {1, 1, 1, {"... 10,001 more like it (Not a header)"}},  // a second on: the count, a line
      {500, burst + 3, burst - 1, {}},
      {500, 1, 1, {"... 4 more like it (Not a header)"}},
      {1000, 1, 1, {}},  // a quiet second: nothing counted, the line printed
  };
  for (const Step& s : steps) {
    pc::advance(s.advance_ms * kMs);
    g_said.clear();
    int printed = 0;
    for (int i = 0; i < s.lines; ++i) printed += board::repeats_let(&r, say) ? 1 : 0;
    EXPECT_EQ(printed, s.printed) << s.advance_ms << " ms on";
    EXPECT_EQ(g_said, s.said) << s.advance_ms << " ms on";
  }
  board::repeats_reset(&r);
  EXPECT_TRUE(board::repeats_let(&r, say));
  char text[64];
  board::repeats_text(2100000, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "... 2,100,000 more like it");
}

}  // namespace
