// The register-access log ring, the sign of life on the manual clock and
// the heartbeat switch, through their ioctls.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/clock/lld_reglog.h"
#include "hwaccess/testing/device_testing.h"
#include "hwaccess/uapi/hwl_framex.h"
#include "platform/chip/chip.h"

namespace {

using bustest::kMs;
using vyrtest::kio;

// The buffer holds a whole printed ring: 819 lines of at most 116 bytes with the newline are about
// 95 kB. The text is returned as a string of its own, so a later call does not change an earlier
// result.
std::string kernel_log() {
  static char buf[256 * 1024];
  hk_log_read(buf, sizeof buf);
  return buf;
}

// getline drops the newline and adds no empty element after the last one, so the vector's size is
// the number of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Boots on the manual clock, where time moves by pc::advance, and clears the boot messages so that
// the tests look at their own output.
class RegLog : public vyrtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::boot(manual_clock());
    // A fatal failure inside boot() returns from boot() alone, so it has to be checked here before
    // going on.
    if (HasFatalFailure()) return;
    hk_log_clear();
  }
  void log(uint32_t access, uint32_t value) {
    uint32_t r[2] = {access, value};
    ASSERT_EQ(kio(fd_, VYRHWIOC_LOG_REG_ACCESS, r), 0);
  }
  // The printed ring's lines.
  std::vector<std::string> print() {
    // Clearing first makes element n of the result the line printed for position n.
    hk_log_clear();
    uint32_t unused = 0;
    EXPECT_EQ(kio(fd_, VYRHWIOC_PRINT_REG_ACCESS, &unused), 0);
    return lines_of(kernel_log());
  }
  int value(uint32_t command, uint32_t v) { return kio(fd_, command, &v); }
};

TEST_F(RegLog, LoggingStartsWithTheFirstPrintAndAColdRingIsDataErrorsThroughout) {
  // Kind 1 at offset 0xABCD. The log is still disabled, so this access is dropped and uses up no
  // sequence number, which is why the first one logged later has sequence 0.
  log(0x1000ABCD, 5);
  const RegAccessEntry* ring = lld_reg_log_ring();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring[0].access, 0u) << "before any print request the ring is left alone";
  const std::vector<std::string> cold = print();
  ASSERT_EQ(cold.size(), REG_LOG_ENTRIES);
  EXPECT_EQ(cold[0],
            "000: 0x00000000 0x0000(Unkwn)-Unknown register               0x00000000 in .......................() "
            "<- Data Error!");
  for (const std::string& l : cold) EXPECT_NE(l.find("<- Data Error!"), std::string::npos) << l;
  EXPECT_EQ(cold[818].substr(0, 4), "818:");

  log(0x1000ABCD, 0xDEADBEEF);
  log(0x60000010, 7);
  log(0x70000011, 8);  // an access kind nobody has
  EXPECT_EQ(ring[0].sequence, 0u);
  EXPECT_STREQ(ring[0].function, "ioctl_device");
  uint32_t sum = 0;
  // Recomputes the checksum over words 0 to 8, the 36 bytes before check_sum.
  for (int w = 0; w < 9; ++w) sum += reinterpret_cast<const uint32_t*>(&ring[0])[w];
  EXPECT_EQ(ring[0].check_sum, sum);
  // Entries 0 to 2 now hold sequences 0, 1 and 2 and the rest still hold 0. The tie at 0 goes to
  // entry 0, so the fresh entries come first.
  const std::vector<std::string> warm = print();
  EXPECT_EQ(warm[0].substr(0, 5), "000: ") << "the oldest entry first: sequence 0 in entry 0";
  EXPECT_EQ(warm[0], "000: 0x00000000 0xabcd(W-LLD)-Unknown register               0xdeadbeef in ioctl_device() ");
  EXPECT_NE(warm[1].find("0x0010(R-HWL)"), std::string::npos);
  EXPECT_NE(warm[2].find("0x0011(Unkwn)"), std::string::npos);
  EXPECT_NE(warm[3].find("<- Data Error!"), std::string::npos) << "the cold rest of the ring";
}

TEST_F(RegLog, The820thAccessOverwritesEntry0AndPrintingStartsAtTheOldest) {
  print();  // enables the log
  // Sequences 0 to 819 are written. The last one, 819 or 0x333, lands in entry 0 and replaces
  // sequence 0, which leaves entry 1 as the oldest.
  for (uint32_t i = 0; i < REG_LOG_ENTRIES + 1; ++i) log(0x20000000 | i, i);
  const RegAccessEntry* ring = lld_reg_log_ring();
  EXPECT_EQ(ring[0].sequence, REG_LOG_ENTRIES) << "the 820th";
  EXPECT_EQ(ring[1].sequence, 1u);
  const std::vector<std::string> lines = print();
  ASSERT_EQ(lines.size(), REG_LOG_ENTRIES);
  EXPECT_EQ(lines[0].substr(0, 16), "000: 0x00000001 ") << "entry 1 is the oldest";
  EXPECT_EQ(lines[817].substr(0, 16), "817: 0x00000332 ");
  EXPECT_EQ(lines[818].substr(0, 16), "818: 0x00000333 ") << "entry 0, the newest, last";
  for (const std::string& l : lines) EXPECT_EQ(l.find("Data Error"), std::string::npos) << l;
  // A damaged entry is marked and its name printed as printable bytes.
  auto* damaged = lld_reg_log_ring() + 5;
  // The stored checksum is left as it was, so the changed words no longer add up to it.
  damaged->value ^= 1;
  damaged->function[2] = '\n';
  const std::vector<std::string> again = print();
  EXPECT_EQ(count_of(kernel_log(), "<- Data Error!"), 1u);
  EXPECT_NE(again[4].find("in io.tl_device...........() <- Data Error!"), std::string::npos) << again[4];
}

TEST_F(RegLog, TheSignOfLifePrintsAtOnceAndThenEveryTenSecondsOfBoardTime) {
  // As the chip library's first open does: the frame block registered,
  // which makes the next activation start the scheduler's tick.
  vyrhw_shm_named_req shm = {};
  shm.size = sizeof(HWLFramex);
  std::strcpy(shm.name, "HWLFramex0");
  ASSERT_EQ(kio(fd_, VYRHWIOC_SHM_ALLOC, &shm), 0);
  vyrhw_cleanup_req cleanup = {};
  std::strcpy(cleanup.name, "HWLFramex0");
  ASSERT_EQ(kio(fd_, VYRHWIOC_HW_SET_CLEANUP, &cleanup), 0);
  ASSERT_EQ(value(VYRHWIOC_HEARTBEAT, 1), 0);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HEARTBEAT), 1u);
  // The line is printed from the heartbeat's call, so the heartbeat has to be running before time
  // is advanced.
  ASSERT_EQ(value(VYRHWIOC_SIGN_OF_LIFE, 1), 0);
  hk_log_clear();
  pc::advance(20 * kMs);
  std::string log = kernel_log();
  EXPECT_EQ(count_of(log, "][MemFree: "), 1u) << "at once";
  EXPECT_NE(log.find("[00:00:00:0"), std::string::npos) << log;
  EXPECT_NE(log.find(" kB]\n\r\n\r"), std::string::npos);
  // 9920 ms divided by 10000 is still 0, less than the one line already printed.
  pc::advance(9900 * kMs);  // 9.92 s since enabling
  EXPECT_EQ(count_of(kernel_log(), "][MemFree: "), 1u);
  pc::advance(100 * kMs);
  log = kernel_log();
  EXPECT_EQ(count_of(log, "][MemFree: "), 2u) << "the ten-second mark of board time";
  EXPECT_NE(log.find("[00:00:10:0"), std::string::npos) << log;
  // Another non-zero value keeps the start time; 0 stops the lines.
  ASSERT_EQ(value(VYRHWIOC_SIGN_OF_LIFE, 2), 0);
  // The value 2 kept both the start time and the count of two lines, so the third is due at 20 s
  // and shows the time since the first enable.
  pc::advance(10 * 1000 * kMs);
  EXPECT_EQ(count_of(kernel_log(), "][MemFree: "), 3u);
  EXPECT_NE(kernel_log().find("[00:00:20:0"), std::string::npos);
  ASSERT_EQ(value(VYRHWIOC_SIGN_OF_LIFE, 0), 0);
  pc::advance(10 * 1000 * kMs);
  EXPECT_EQ(count_of(kernel_log(), "][MemFree: "), 3u);
  // Enabling afresh starts again at once; the heartbeat off stops it.
  ASSERT_EQ(value(VYRHWIOC_SIGN_OF_LIFE, 1), 0);
  // An enable of 1 resets the line count and the start time, so a line is due at the next
  // heartbeat instead of at a ten-second mark.
  pc::advance(20 * kMs);
  EXPECT_EQ(count_of(kernel_log(), "][MemFree: "), 4u);
  // The sign of life stays enabled here. The lines end because nothing calls the print any more.
  ASSERT_EQ(value(VYRHWIOC_HEARTBEAT, 0), 0);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HEARTBEAT), 0u);
  pc::advance(10 * 1000 * kMs);
  EXPECT_EQ(count_of(kernel_log(), "][MemFree: "), 4u);
}

// Builds its own machine because the reference frequency must be set in the options before the
// driver loads.
TEST(SignOfLife, ACounterTooSlowForMillisecondsRefusesIt) {
  vyrtest::MachineOptions o = bustest::manual_clock();
  // 999 ticks a second divided by 1000 is 0 ticks per millisecond in integer arithmetic, which the
  // enable call refuses since it could not divide by it.
  o.chip.ref_freq_hz = 1998;  // the counter: 999 ticks a second
  vyrtest::TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  int fd = bustest::open_device();
  uint32_t on = 1;
  hk_log_clear();
  // The function's 0 reaches the caller as VYRHW_EIO.
  EXPECT_EQ(kio(fd, VYRHWIOC_SIGN_OF_LIFE, &on), VYRHW_EIO);
  EXPECT_TRUE(hk_log_contains("\n\nerror: ref_freq in lld_sign_of_life_print_en is 0!!!\n\n"));
  hd::close(fd);
}

}  // namespace
