// One-ioctl wrappers against the loaded driver.
#include "tvapp/chiplib/os/os_wrappers.h"

#include <gtest/gtest.h>

#include <memory>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

class OsWrappers : public ::testing::Test {
 protected:
  void boot(const vyrtest::MachineOptions& o = vyrtest::MachineOptions()) {
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
  }
  void TearDown() override {
    Os_Initialize(0);
    m_.reset();
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
};

TEST_F(OsWrappers, SmallQueriesAnswerTheDriversValues) {
  boot();
  EXPECT_EQ(Os_GetVersion(VYRHW_VERSION_LLD), LLD_VERSION);
  EXPECT_EQ(Os_ReadZero(), 0u);
  uint32_t hz = 0;
  EXPECT_EQ(Os_GetRefFreq(&hz), 0);
  EXPECT_EQ(hz, 54000000u);
  uint32_t saved = Os_IntsDisable();
  EXPECT_EQ(saved & 1u, 1u) << "interrupts were on";
  EXPECT_EQ(Os_IntsEnable(), 0);
}

TEST_F(OsWrappers, AQueueCarriesALoopbackMessage) {
  boot();
  uint32_t q = Os_MsgQueueCreate(0);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(q >> 16, 0u) << "chip 0";
  int ready = -1;
  EXPECT_EQ(Os_MsgQueuePoll(q, &ready), 0);
  EXPECT_EQ(ready, 0);
  vyrhw_msg msg = {};
  EXPECT_EQ(Os_MsgQueueWait(q, 0, &msg), 1) << "nothing came";
  ASSERT_EQ(Os_MsgActivate(q, true, VYR_MSG_TYPE_FROM_HKD), 0);
  vyrhw_msg echo = {};
  echo.kind = VYRHW_POST_LOOPBACK;
  echo.count = 8;
  echo.word = 0x12345678;
  echo.payload[0] = 0xCAFE;
  ASSERT_EQ(Os_MsgPost(&echo), 0);
  EXPECT_EQ(Os_MsgQueuePoll(q, &ready), 0);
  EXPECT_EQ(ready, 1);
  ASSERT_EQ(Os_MsgQueueWait(q, 0, &msg), 0);
  EXPECT_EQ(msg.word, 0x12345678u);
  EXPECT_EQ(msg.payload[0], 0xCAFEu);
  EXPECT_EQ(Os_MsgQueueDelete(q), 0);
}

TEST_F(OsWrappers, WithoutTheDeviceTheNamedFailuresShow) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  ostest::ConsoleCapture console;
  vyrhw_strmif_req req = {};
  EXPECT_EQ(Os_Strmif_Service(&req), 2);
  EXPECT_TRUE(console.contains("Os_Strmif_Service : can't open KMOD"));
  uint32_t hz = 0;
  EXPECT_EQ(Os_GetRefFreq(&hz), 2);
  EXPECT_TRUE(console.contains("Os_ : can't open KMOD"));
  EXPECT_EQ(VyrCore_HwResourceAlloc(0, 1, 2, 3), 2);
  EXPECT_EQ(Os_MsgPost(nullptr), 1);
}

}  // namespace
