// The imaging memory manager: plain and counting kinds, the fail-at number
// and the report.
#include <gtest/gtest.h>

#include <string>

#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"

namespace {

// The tests switch the manager's kind; the rest of the binary expects plain.
class ImagingMemory : public ::testing::Test {
 protected:
  // The manager is one state for the whole process and mem_init keeps a running kind, so each test
  // has to stop it before choosing its own.
  void SetUp() override { mem_shutdown(); }
  void TearDown() override {
    mem_shutdown();
    mem_init(kMemPlain);
  }
};

TEST_F(ImagingMemory, NotRunningUntilStarted) {
  EXPECT_EQ(mem_alloc(16, "x"), nullptr);
  mem_free(nullptr);
  EXPECT_EQ(mem_report(), 0);
  // A refused kind leaves the manager stopped, so the allocation after it still gives null.
  EXPECT_EQ(mem_init(3), IMG_INVALID_PARAMETER);
  EXPECT_EQ(mem_kind(), 0);
  EXPECT_EQ(mem_alloc(16, "x"), nullptr);
  ASSERT_EQ(mem_init(kMemPlain), 0);
  EXPECT_EQ(mem_init(kMemCounting), 0);  // the first kind stays
  EXPECT_EQ(mem_kind(), kMemPlain);
  void* p = mem_alloc(16, "x");
  ASSERT_NE(p, nullptr);
  mem_free(p);
  EXPECT_EQ(mem_report(), 1);
}

TEST_F(ImagingMemory, CountingKindKeepsTotals) {
  ASSERT_EQ(mem_init(kMemCounting), 0);
  // The counting kind's log arrives on stdout; capturing it lets the exact lines be compared and
  // keeps them out of the test output.
  testing::internal::CaptureStdout();
  void* a = mem_alloc(100, "Huffman Table");
  void* b = mem_alloc(300, "Q-Table");
  mem_free(a);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log,
            "EDE Alloc     100 bytes for Huffman Table (#1)\n"
            "EDE Alloc     300 bytes for Q-Table (#2)\n"
            "Free      100 bytes (#1)\n");
  MemCounters c = mem_counters();
  EXPECT_EQ(c.in_use, 300);
  // The peak stays at 100 + 300 = 400 after the first block goes back, while the bytes in use drop
  // to 300.
  EXPECT_EQ(c.most_in_use, 400);
  EXPECT_EQ(c.largest, 300u);
  EXPECT_EQ(c.allocations, 2);
  EXPECT_EQ(c.releases, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mem_report(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "---MEMORY REPORT---\nTotal Allocs: 2\nTotal Frees:  1\nMemory still in use: 300 bytes\n\n"
            "Maximum memory used: 400 bytes\nLargest alloc: 300 bytes\n");
  testing::internal::CaptureStdout();
  // Freed before TearDown stops the manager, after which mem_free would leave the block alone.
  mem_free(b);
  testing::internal::GetCapturedStdout();
}

TEST_F(ImagingMemory, FailAtMakesOneAllocationFail) {
  ASSERT_EQ(mem_init(kMemCounting), 0);
  // Requests are numbered from 1, so a and b pass and the third fails.
  mem_set_fail_at(3);
  testing::internal::CaptureStdout();
  void* a = mem_alloc(10, "a");
  void* b = mem_alloc(20, "b");
  void* c = mem_alloc(30, "Sample Buffer");
  void* d = mem_alloc(40, "d");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  // The failed allocation's line stays open; the next one is number 4.
  EXPECT_NE(log.find("EDE Alloc      30 bytes for Sample BufferEDE Alloc      40 bytes for d (#4)\n"),
            std::string::npos);
  // Four numbers were given out, but the failed request is not counted as an allocation.
  EXPECT_EQ(mem_counters().allocations, 3);
  testing::internal::CaptureStdout();
  mem_free(a);
  mem_free(b);
  mem_free(d);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mem_counters().in_use, 0);
  // Unlike mem_init, which keeps the fail-at number, a shutdown puts it back to -1.
  mem_shutdown();
  EXPECT_EQ(mem_counters().fail_at, -1);
  EXPECT_EQ(mem_counters().sequence, 0);
  EXPECT_EQ(mem_kind(), 0);
}

TEST(ImagingStatus, Texts) {
  EXPECT_STREQ(img_status_text(0), "Success");
  EXPECT_STREQ(img_status_text(13), "Corrupt image file");
  EXPECT_STREQ(img_status_text(25), "Unexpected Null pointer");
  EXPECT_STREQ(img_status_text(38), "Bad Point");
  // Numbers just past 38 and a negative one get the fallback text.
  EXPECT_STREQ(img_status_text(39), "Unknown error");
  EXPECT_STREQ(img_status_text(40), "Unknown error");
  EXPECT_STREQ(img_status_text(-1), "Unknown error");
}

}  // namespace
