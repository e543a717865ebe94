// The real-time clock through ioctl 0x2F on the manual clock: the calendar's
// carries, reads that lose no time, long gaps against Python's datetime,
// and the operations that fail.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/clock/lld_rtc.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"

namespace {

using bustest::kMs;
using vyrtest::kio;

constexpr uint64_t kSecond = 1000 * kMs;

struct Date {
  uint32_t year, month, day, hour, minute, second;
  bool operator==(const Date&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Date& d) {
  return os << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute << ":" << d.second;
}

class Rtc : public vyrtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::boot(manual_clock());
    if (HasFatalFailure()) return;
    // The chip's timers stand still, so that long gaps of board time pass in
    // one step (the free-running counter goes on).
    chip::reg_write(0x2904, chip::reg_read(0x2904) & ~0x3F0u);
  }
  // One operation: the ioctl's answer (the result) and the record after it.
  int op(uint32_t operation, RtcRequest* r, uint32_t device = 0) {
    r->operation = operation;
    r->device = device;
    r->result = 0x7E;
    int answer = kio(fd_, VYRHWIOC_RTC, r);
    EXPECT_EQ(static_cast<uint32_t>(answer), r->result);
    return answer;
  }
  int set(const Date& d) {
    RtcRequest r = {0, 0, d.year, d.month, d.day, d.hour, d.minute, d.second, 0};
    return op(RTC_OP_SET, &r);
  }
  Date read() {
    RtcRequest r = {};
    EXPECT_EQ(op(RTC_OP_READ, &r), 0);
    return {r.year, r.month, r.day, r.hour, r.minute, r.second};
  }
};

TEST_F(Rtc, OneSecondCarriesThroughTheCalendar) {
  const struct {
    Date from, to;
  } cases[] = {
      {{2007, 1, 27, 23, 59, 59}, {2007, 2, 0, 0, 0, 0}},   // 28 February 2007 to 1 March
      {{2008, 1, 27, 23, 59, 59}, {2008, 1, 28, 0, 0, 0}},  // 28 February 2008 to 29 February
      {{2008, 1, 28, 23, 59, 59}, {2008, 2, 0, 0, 0, 0}},
      {{2009, 11, 30, 23, 59, 59}, {2010, 0, 0, 0, 0, 0}},  // the year's last second
      {{2010, 3, 29, 23, 59, 59}, {2010, 4, 0, 0, 0, 0}},   // 30 April
      {{2010, 6, 30, 23, 59, 59}, {2010, 7, 0, 0, 0, 0}},   // 31 July
      {{2010, 6, 30, 23, 58, 59}, {2010, 6, 30, 23, 59, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(set(c.from), 0);
    EXPECT_EQ(read(), c.from) << "a read right after the set gives the date set";
    pc::advance(kSecond);
    EXPECT_EQ(read(), c.to) << c.from;
  }
}

TEST_F(Rtc, ReadsEveryHalfSecondLoseNoSecond) {
  ASSERT_EQ(set({2010, 0, 0, 0, 0, 0}), 0);
  pc::advance(kSecond / 2);
  EXPECT_EQ(read(), (Date{2010, 0, 0, 0, 0, 0})) << "half a second is no second yet";
  for (int i = 2; i <= 1200; ++i) {
    pc::advance(kSecond / 2);
    const Date d = read();
    EXPECT_EQ(d.second + 60 * d.minute, static_cast<uint32_t>(i / 2)) << i;
  }
  EXPECT_EQ(read(), (Date{2010, 0, 0, 0, 10, 0})) << "ten minutes of half-second reads are ten minutes";
}

// Python's datetime on many dates of 2000-2099, whose leap years are the
// clock's.
std::vector<Date> oracle(const std::vector<std::pair<Date, uint64_t>>& cases) {
  std::string cmd = std::string(VYR_PYTHON3) + " " + VYR_RTC_REF;
  for (const auto& [d, delta] : cases) {
    for (uint64_t v : {uint64_t{d.year}, uint64_t{d.month}, uint64_t{d.day}, uint64_t{d.hour}, uint64_t{d.minute},
                       uint64_t{d.second}, delta})
      cmd += " " + std::to_string(v);
  }
  cmd += " 2>&1";
  std::vector<Date> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  Date d;
  while (std::fscanf(p, "%u %u %u %u %u %u", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second) == 6)
    out.push_back(d);
  pclose(p);
  return out;
}

TEST_F(Rtc, BoardTimeAddsWhatPythonsDatetimeAddsOver2000To2099) {
  std::vector<std::pair<Date, uint64_t>> cases;
  // A day from 240 dates spread over the century, at every hour of the day.
  uint64_t step = 0;
  for (uint32_t i = 0; i < 240; ++i) {
    step = (step + 151 * 86400 + 3671) % (98ull * 365 * 86400);
    const uint32_t year = 2000 + static_cast<uint32_t>(step / (365ull * 86400));
    const uint32_t yday = static_cast<uint32_t>(step / 86400 % 365);
    uint32_t month = 0, day = yday;
    for (uint32_t len : {31u, 28u, 31u, 30u, 31u, 30u, 31u, 31u, 30u, 31u, 30u, 31u}) {
      if (day < len) break;
      day -= len;
      ++month;
    }
    cases.push_back({{year, month, day, i % 24, (i * 7) % 60, (i * 13) % 60}, 86400});
  }
  // Longer gaps: a leap day between, four years, a year and a second.
  cases.push_back({{2003, 1, 27, 12, 0, 0}, 2 * 365 * 86400ull});
  cases.push_back({{2092, 1, 28, 0, 0, 0}, (3 * 365 + 366) * 86400ull});  // 29 February to 29 February
  cases.push_back({{2000, 0, 0, 0, 0, 0}, 366 * 86400ull + 1});
  cases.push_back({{2011, 5, 14, 8, 30, 0}, 1000 * 86400ull + 12345});
  const std::vector<Date> expected = oracle(cases);
  ASSERT_EQ(expected.size(), cases.size()) << "python3 with datetime answers every case";
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(set(cases[i].first), 0) << cases[i].first;
    pc::advance(cases[i].second * kSecond);
    EXPECT_EQ(read(), expected[i]) << cases[i].first << " + " << cases[i].second << " s";
  }
}

TEST_F(Rtc, InitialiseAnchorAndTheOperationsThatFail) {
  RtcRequest r = {};
  EXPECT_EQ(op(RTC_OP_INIT, &r), 0);
  EXPECT_EQ(read(), (Date{2005, 8, 29, 21, 21, 0})) << "30 September 2005, 21:21:00";
  ASSERT_EQ(set({2012, 5, 5, 5, 5, 5}), 0);
  pc::advance(10 * kSecond);
  EXPECT_EQ(op(RTC_OP_ANCHOR, &r), 0);
  EXPECT_EQ(read(), (Date{2012, 5, 5, 5, 5, 5})) << "re-anchored: the ten seconds do not count";
  EXPECT_EQ(op(RTC_OP_NONE, &r), 0);
  for (uint32_t bad : {0u, 6u, 0xFFFFFFFFu}) {
    RtcRequest b = {};
    EXPECT_EQ(op(bad, &b), 1) << bad;
  }
  RtcRequest other = {};
  EXPECT_EQ(op(RTC_OP_READ, &other, 1), 1) << "no device 1";
  // Dates the calendar does not have.
  for (const Date& d :
       {Date{2010, 12, 0, 0, 0, 0}, Date{2010, 3, 30, 0, 0, 0}, Date{2007, 1, 28, 0, 0, 0}, Date{2010, 0, 0, 24, 0, 0},
        Date{2010, 0, 0, 0, 60, 0}, Date{2010, 0, 0, 0, 0, 60}, Date{0xFFFFFFFF, 0, 0, 0, 0, 0}}) {
    EXPECT_EQ(set(d), 1) << d;
  }
  EXPECT_EQ(read(), (Date{2012, 5, 5, 5, 5, 5})) << "nothing changed";
}

}  // namespace
