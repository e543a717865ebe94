// One-ioctl wrappers against the loaded driver.
#include "tvapp/chiplib/os/os_wrappers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

using OsWrappers = ostest::MachineTest;

TEST_F(OsWrappers, SmallQueriesAnswerTheDriversValues) {
  boot();
  EXPECT_EQ(Os_GetVersion(VYRHW_VERSION_LLD), LLD_VERSION);
  EXPECT_EQ(Os_ReadZero(), 0u);
  uint32_t hz = 0;
  EXPECT_EQ(Os_GetRefFreq(&hz), 0);
  EXPECT_EQ(hz, 54000000u);
  // The disable answers the status word as it was before interrupts went off, so bit 0 set means
  // they were on. The enable must follow, or the rest of the process runs with the kernel's
  // interrupts off.
  uint32_t saved = Os_IntsDisable();
  EXPECT_EQ(saved & 1u, 1u) << "interrupts were on";
  EXPECT_EQ(Os_IntsEnable(), 0);
}

TEST_F(OsWrappers, AQueueCarriesALoopbackMessage) {
  boot();
  uint32_t q = Os_MsgQueueCreate(0);
  ASSERT_NE(q, 0u);
  // A handle is chip << 16 | (index + 1): the first queue of chip 0 would be 0x00000001, which
  // keeps 0 free as the failure answer. The upper half is therefore the chip alone.
  EXPECT_EQ(q >> 16, 0u) << "chip 0";
  int ready = -1;
  EXPECT_EQ(Os_MsgQueuePoll(q, &ready), 0);
  EXPECT_EQ(ready, 0);
  vyrhw_msg msg = {};
  // A time-out of 0 makes the wait return at once on the empty queue, with 1 for "no message"
  // rather than 2 for a failure.
  EXPECT_EQ(Os_MsgQueueWait(q, 0, &msg), 1) << "nothing came";
  // The class is switched on before the post, because the poll and the zero-time wait below expect
  // the echo to be queued by the time Os_MsgPost returns.
  ASSERT_EQ(Os_MsgActivate(q, true, VYR_MSG_TYPE_FROM_HKD), 0);
  vyrhw_msg echo = {};
  echo.kind = VYRHW_POST_LOOPBACK;
  echo.count = 8;
  echo.word = 0x12345678;
  echo.payload[0] = 0xCAFE;
  ASSERT_EQ(Os_MsgPost(&echo), 0);
  EXPECT_EQ(Os_MsgQueuePoll(q, &ready), 0);
  // Polling reports the message without taking it: the wait that follows still receives it.
  EXPECT_EQ(ready, 1);
  ASSERT_EQ(Os_MsgQueueWait(q, 0, &msg), 0);
  EXPECT_EQ(msg.word, 0x12345678u);
  EXPECT_EQ(msg.payload[0], 0xCAFEu);
  EXPECT_EQ(Os_MsgQueueDelete(q), 0);
}

TEST_F(OsWrappers, WithoutTheDeviceTheNamedFailuresShow) {
  vyrtest::MachineOptions o;
  // The machine boots with no driver loaded, so every wrapper called here has to fail in its own
  // way: most with 2, the post with 1.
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

// ---- Requests as sent: the observer of the device door keeps the last one -------

struct SentRequest {
  // The record as it was sent, cut into 32-bit words; count stays 0 when the command's record size
  // is not known to record_bytes.
  uint32_t command = 0;
  // Room for the largest record that is copied, the XCLK one: an argument word and a 25-word wake
  // table, 104 bytes. A larger size in record_bytes needs a larger array here, as the copy has no
  // bound of its own.
  uint32_t words[26] = {};
  int count = 0;
};
// Global because the observer is a plain function with no context argument; each observed request
// overwrites the one before.
SentRequest g_sent;

// Record sizes of the requests looked at (the size field of a command word
// is mostly 4); others are checked by their effect.
size_t record_bytes(uint32_t command) {
  // Commands outside this list give 0, so the 608-byte PLL records leave just their command word
  // in g_sent.
  switch (command) {
    case VYRHWIOC_I2C: return sizeof(vyrhw_bus28_req);
    case VYRHWIOC_GPIO:
    case VYRHWIOC_BLPWM: return sizeof(vyrhw_bus20_req);
    case VYRHWIOC_XCLK_SHUTDOWN: return sizeof(vyrhw_xclk_req);
    case VYRHWIOC_INT_SET: return sizeof(vyrhw_int_set_req);
    default: return 0;
  }
}

// Runs before the kernel serves the request, so the copy holds what the wrapper sent, including
// the preset result word, and not the answer that later replaces it.
void observe(uint32_t command, const void* record) {
  // Clearing first keeps words of an earlier, longer record from showing up behind a shorter one
  // or a null record.
  g_sent = SentRequest();
  g_sent.command = command;
  size_t bytes = record_bytes(command);
  if (!record) return;
  std::memcpy(g_sent.words, record, bytes);
  g_sent.count = static_cast<int>(bytes / 4);
}

class ObservedWrappers : public OsWrappers {
 protected:
  void SetUp() override { Os_HostSetIoctlObserver(observe); }
  void TearDown() override {
    // Taken off before the machine goes down, so that requests made during the teardown are not
    // recorded and later tests start without an observer.
    Os_HostSetIoctlObserver(nullptr);
    OsWrappers::TearDown();
  }
};

constexpr uint32_t kRef = 54000000;
// Both ends are inclusive: bits(v, 16, 28) shifts by 16 and masks with 0x1FFF, 13 bits. A full
// 32-bit field is out of range, as the shift by 32 would be undefined.
uint32_t bits(uint32_t v, int lo, int hi) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1); }

// Every PLL wrapper reaches its routine of the PLL library with the caller's
// parts and brings back what the routine answered; the chip model's PLL
// register file shows the effect.
TEST_F(ObservedWrappers, PllRequestsReachThePllLibrary) {
  boot();
  // These blocks outlive the single case: later cases read what earlier ones left in them, so the
  // order of the table matters.
  HFW_PLL_INFO desc = {};
  HFW_PLL_INFO none = {};  // a description that the routine needs only for its reference
  HFW_PLL_STATUS status = {};
  HFW_PLL_IO_RANGE io = {};
  HFW_PLL_TUNE_RANGE tune = {};
  HFW_PLL_PROPERTY prop = {};
  uint32_t value = 0;
  auto request = [](uint32_t pll, uint32_t tap, uint32_t hz) {
    HFW_PLL_REQUEST r = {};
    r.dwRefFrequency = kRef;
    r.ePll = pll;
    r.dwTap = tap;
    r.dwDesiredFrequency = hz;
    r.bFullSequence = 1;
    return r;
  };
  struct Case {
    const char* name;
    uint32_t command;
    std::function<int()> call;
    int result;
    std::function<void()> check;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"set PLL 3 to 24.576 MHz", VYRHWIOC_PLL_SET,
       [&] {
         // Asks for 24.576 MHz on tap 8 of PLL 3. The status it fills is the reference for the
         // read-back case that follows.
         HFW_PLL_REQUEST r = request(3, 8, 24576000);
         return Os_PllSet(&desc, &r, &status);
       },
       HFW_PLL_OK,
       [&] {
         EXPECT_EQ(status.ePll, 3u);
         // The dividers are integers, so the target is met within a tolerance: 50 ppm of 24576000
         // is about 1229 Hz either way.
         EXPECT_NEAR(status.dwTunedFrequency, 24576000.0, 24576000.0 * 50e-6);
         EXPECT_EQ(status.dwRefDivider, bits(chip::pll::peek(23), 0, 9)) << "the divider the chip holds";
       }},
      {"get PLL 3 reads the programmed frequency back", VYRHWIOC_PLL_GET,
       [&] {
         HFW_PLL_REQUEST r = request(3, 8, 0);
         // A separate block, so that the frequency and divider read back are compared with those
         // the set answered and not with themselves.
         HFW_PLL_STATUS back = {};
         int rc = Os_PllGet(&desc, &r, &back);
         EXPECT_EQ(back.dwTunedFrequency, status.dwTunedFrequency);
         EXPECT_EQ(back.dwFeedbackDivider, status.dwFeedbackDivider);
         // Os_PllSet does not copy the description back, so desc was still zero until this get,
         // which returns all three parts.
         EXPECT_EQ(desc.ePll, 3u) << "the description comes back";
         return rc;
       },
       HFW_PLL_OK, [] {}},
      {"get a tap of another PLL", VYRHWIOC_PLL_GET,
       [&] {
         HFW_PLL_INFO fresh = {};
         HFW_PLL_REQUEST r = request(4, 2, 0);
         // Passes status as its output block, so this case has to stay behind the read-back that
         // compares against it.
         return Os_PllGet(&fresh, &r, &status);
       },
       HFW_PLL_MISMATCH, [] {}},
      {"set the I/O range of PLL 2", VYRHWIOC_PLL_SET_IO_RANGE,
       [&] {
         io = {kRef, 2, 1000000, 0, 0, 0, 0};
         return Os_PllSetIORange(&none, &io);
       },
       HFW_PLL_OK, [&] { EXPECT_EQ(io.ePll, 2u); }},
      {"get the I/O range of PLL 2", VYRHWIOC_PLL_GET_IO_RANGE,
       [&] {
         // The block goes both ways: it names PLL 2 on the way in and carries the limits on the
         // way out. They start at zero, so a non-zero dwPfdMax must have come from the library.
         io = {kRef, 2, 0, 0, 0, 0, 0};
         return Os_PllGetIORange(&none, &io);
       },
       HFW_PLL_OK,
       [&] {
         EXPECT_EQ(io.ePll, 2u);
         EXPECT_NE(io.dwPfdMax, 0u);
       }},
      {"get the tune range of the XPLL", VYRHWIOC_PLL_GET_TUNE_RANGE,
       [&] {
         // Cleared apart from the PLL number, so the divider and reference checked below are the
         // library's answer. The filled block is then the input of the next case.
         tune = {};
         tune.ePll = 8;
         return Os_PllGetTuneRange(&none, &tune);
       },
       HFW_PLL_OK,
       [&] {
         EXPECT_EQ(tune.dwMinPostDivider, 8u);
         // Differs from kRef, the 54 MHz the other requests pass in.
         EXPECT_EQ(tune.dwRefFrequency, 55474000u);
       }},
      {"set the tune range it answered", VYRHWIOC_PLL_SET_TUNE_RANGE, [&] { return Os_PllSetTuneRange(&none, &tune); },
       HFW_PLL_OK, [&] { EXPECT_EQ(tune.ePll, 8u); }},
      {"initialise PLL 6 with given dividers", VYRHWIOC_PLL_INIT,
       [&] {
         HFW_PLL_INIT init = {};
         init.dwRefFrequency = kRef;
         init.ePll = 6;
         init.dwRefDivider = 2;
         init.dwPostSel = 3;
         init.dwFeedbackDivider = 40;
         init.dwTap = 25;
         return Os_PllInit(&none, &init);
       },
       HFW_PLL_OK,
       [] {
         // The three dividers are given, not computed, so the register fields must hold exactly
         // the numbers of the request: 2 in the ten-bit reference field, 40 in the twelve-bit
         // feedback field.
         EXPECT_EQ(bits(chip::pll::peek(155), 0, 9), 2u);
         EXPECT_EQ(bits(chip::pll::peek(156), 0, 11), 40u);
       }},
      {"test output of PLL 3 without a PLL", VYRHWIOC_PLL_TEST,
       [&] {
         HFW_PLL_TEST t = {0, 3, 0x10, 0};
         return Os_PllTest(&none, &t);
       },
       HFW_PLL_BAD_ARG, [] {}},
      {"test output and power of PLL 3", VYRHWIOC_PLL_TEST,
       [&] {
         // The power bits are set to a non-zero value first; otherwise the check for zero could
         // pass on a register the request never touched.
         chip::pll::poke(22, 2);  // powered down
         HFW_PLL_TEST t = {0, 3, 0x29, 0};
         return Os_PllTest(&none, &t);
       },
       HFW_PLL_OK,
       [] {
         EXPECT_EQ(chip::reg_peek(0xCA4) & 0x60u, 0x60u);
         EXPECT_EQ(chip::pll::peek(22) & 3u, 0u);
       }},
      {"get the properties of PLL 1", VYRHWIOC_PLL_GET_PROPERTY,
       [&] {
         // A fresh description, because desc still names PLL 3 from the earlier get.
         HFW_PLL_INFO fresh = {};
         prop = {1, {}};
         return Os_PllGetProperty(&fresh, &prop);
       },
       HFW_PLL_OK, [&] { EXPECT_EQ(prop.dwWord[0], 600000000u); }},
      {"set the properties of PLL 7", VYRHWIOC_PLL_SET_PROPERTY,
       [&] {
         HFW_PLL_INFO fresh = {};
         HFW_PLL_PROPERTY p = {7, {}};
         return Os_PllSetProperty(&fresh, &p);
       },
       HFW_PLL_MISMATCH, [] {}},
      {"set post divider 8", VYRHWIOC_PLL_SET_POST_DIVIDER, [] { return Os_PllSetPostDivider(8, 8191); }, HFW_PLL_OK,
       [] { EXPECT_EQ(bits(chip::pll::peek(24), 16, 28), 0x1FFFu); }},
      {"get post divider 8", VYRHWIOC_PLL_GET_POST_DIVIDER, [&] { return Os_PllGetPostDivider(8, &value); },
       HFW_PLL_OK, [&] { EXPECT_EQ(value, 8191u); }},
      {"get post divider 37", VYRHWIOC_PLL_GET_POST_DIVIDER, [&] { return Os_PllGetPostDivider(37, &value); },
       HFW_PLL_BAD_ARG, [] {}},
      {"set clock gate 1", VYRHWIOC_PLL_SET_CLOCK_GATE, [] { return Os_PllSetClockGate(1, 3); }, HFW_PLL_OK,
       [] { EXPECT_EQ(bits(chip::pll::peek(45), 3, 3), 1u); }},
      {"get clock gate 1", VYRHWIOC_PLL_GET_CLOCK_GATE,
       [&] {
         // 7 is no possible answer of a one-bit gate, so reading 1 proves the copy back. The case
         // before wrote 3, of which the gate keeps one bit.
         value = 7;
         return Os_PllGetClockGate(1, &value);
       },
       HFW_PLL_OK, [&] { EXPECT_EQ(value, 1u); }},
      {"set clock multiplexer 7", VYRHWIOC_PLL_SET_CLOCK_MUX, [] { return Os_PllSetClockMux(7, 9); }, HFW_PLL_OK,
       [] { EXPECT_EQ(bits(chip::pll::peek(15), 0, 2), 1u); }},
      {"get clock multiplexer 10", VYRHWIOC_PLL_GET_CLOCK_MUX,
       [&] {
         // Written straight into the chip model, since no earlier case sets multiplexer 10.
         chip::pll::poke(78, 0x12345);
         return Os_PllGetClockMux(10, &value);
       },
       HFW_PLL_OK, [&] { EXPECT_EQ(value, 1u); }},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Os_PllInit copies the description back into this block, so it is emptied before each case.
    none = {};
    EXPECT_EQ(k.call(), k.result);
    // Read straight after the call, as g_sent holds just the latest request.
    EXPECT_EQ(g_sent.command, k.command);
    k.check();
  }
  // A null part goes in as zeroes (no PLL named) and takes nothing back.
  EXPECT_EQ(Os_PllGet(nullptr, nullptr, nullptr), HFW_PLL_BAD_ARG);
  // The request itself still succeeds; with no place to store it, the value is dropped.
  EXPECT_EQ(Os_PllGetClockMux(10, nullptr), HFW_PLL_OK);
}

TEST_F(OsWrappers, PllRequestsWithoutTheDeviceAnswer2) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  ostest::ConsoleCapture console;
  HFW_PLL_INFO desc = {};
  HFW_PLL_REQUEST r = {};
  HFW_PLL_STATUS st = {};
  // A marker value: a wrapper that copied its zeroed record back after the failed open would wipe
  // it.
  st.dwTunedFrequency = 0xABCD;
  uint32_t value = 0x5A5A;
  EXPECT_EQ(Os_PllGet(&desc, &r, &st), 2);
  EXPECT_EQ(st.dwTunedFrequency, 0xABCDu) << "nothing is copied back";
  EXPECT_EQ(Os_PllGetPostDivider(8, &value), 2);
  EXPECT_EQ(value, 0x5A5Au);
  EXPECT_EQ(Os_PllSetClockMux(7, 9), 2);
  EXPECT_TRUE(console.contains("Os_ : can't open KMOD"));
}

// The bus wrappers send their sub-operation and arguments in record order,
// with the result word at the operation's failure value, and answer what
// the kernel's bus drivers leave in it (port 1 has no devices).
TEST_F(ObservedWrappers, BusRequestsCarryTheirRecords) {
  boot();
  uint8_t buffer[4] = {1, 2, 3, 4};
  uint32_t pins = 0;
  // The records carry addresses as 32-bit words, so the expected pointers are narrowed in the same
  // way.
  const uint32_t buf = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  const uint32_t pin_word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&pins));
  // The cases run in table order, and the transfers use the handles after their close cases. They
  // expect the answer 1; what matters for them is the record that went out.
  struct Case {
    const char* name;
    std::function<int()> call;
    uint32_t command;
    // Unused argument words must be sent as zero, so the full length is listed: six words for I2C
    // (28 bytes with the result), four for GPIO and backlight (20 bytes).
    std::vector<uint32_t> record;  // words before the result word
    int32_t initial_result;
    int answer;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"I2C init", [] { return Os_I2cInit(200000000); }, VYRHWIOC_I2C, {1, 200000000, 0, 0, 0, 0}, 1, 0},
      {"I2C open", [] { return static_cast<int>(Os_I2cOpen(0, 1, 100000, 500)); }, VYRHWIOC_I2C,
       {2, 0, 1, 100000, 500, 0}, 0, 0x101},
      {"I2C close", [] { return Os_I2cClose(0x101); }, VYRHWIOC_I2C, {3, 0x101, 0, 0, 0, 0}, 1, 0},
      {"I2C read", [&] { return Os_I2cRead(0x101, 0x010000AF, buffer, 4, 2); }, VYRHWIOC_I2C,
       {4, 0x101, 0x010000AF, buf, 4, 2}, 1, 1},
      {"I2C write", [&] { return Os_I2cWrite(0x101, 0x010000AE, buffer, 3, 0); }, VYRHWIOC_I2C,
       {5, 0x101, 0x010000AE, buf, 3, 0}, 1, 1},
      {"GPIO open", [] { return static_cast<int>(Os_GpioOpen(0, 6, 0xF)); }, VYRHWIOC_GPIO, {1, 0, 6, 0xF}, 0, 0x601},
      {"GPIO close", [] { return Os_GpioClose(0x601); }, VYRHWIOC_GPIO, {2, 0x601, 0, 0}, 1, 0},
      {"GPIO read", [&] { return Os_GpioRead(0x601, &pins); }, VYRHWIOC_GPIO, {3, 0x601, pin_word, 0}, 1, 1},
      {"GPIO write", [] { return Os_GpioWrite(0x601, 0x5, 0xF); }, VYRHWIOC_GPIO, {4, 0x601, 0x5, 0xF}, 1, 1},
      {"GPIO direction", [] { return Os_GpioSetDirection(0x601, 0x3, 0xF); }, VYRHWIOC_GPIO, {5, 0x601, 0x3, 0xF},
       1, 1},
      {"backlight configure", [] { return Os_BlPwmSetConfig(0, 20000, 50); }, VYRHWIOC_BLPWM, {1, 0, 20000, 50}, 1,
       0},
      {"backlight enable", [] { return Os_BlPwmEnable(0); }, VYRHWIOC_BLPWM, {2, 0, 0, 0}, 1, 0},
      {"backlight disable", [] { return Os_BlPwmDisable(0); }, VYRHWIOC_BLPWM, {3, 0, 0, 0}, 1, 0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.call(), k.answer);
    ASSERT_EQ(g_sent.command, k.command);
    // Fatal on a mismatch, because the loop and the result check below index the words by this
    // length.
    ASSERT_EQ(static_cast<size_t>(g_sent.count), k.record.size() + 1) << "record size";
    for (size_t i = 0; i < k.record.size(); ++i) EXPECT_EQ(g_sent.words[i], k.record[i]) << "word " << i;
    // The result word follows the arguments: word 6 for I2C, word 4 for the others. GPIO open, for
    // example, sends 0 there and answers 0x601 once the kernel has replaced it.
    EXPECT_EQ(static_cast<int32_t>(g_sent.words[k.record.size()]), k.initial_result);
  }
  // A transfer without a buffer goes nowhere.
  g_sent = SentRequest();
  // The null pointer is refused in the wrapper itself: the command word cleared above is still 0
  // after both calls, so no request was issued.
  EXPECT_EQ(Os_I2cRead(0x101, 0x010000AF, nullptr, 4, 0), 1);
  EXPECT_EQ(Os_GpioRead(0x601, nullptr), 1);
  EXPECT_EQ(g_sent.command, 0u);
}

TEST_F(OsWrappers, BusRequestsWithoutTheDeviceFail) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  uint8_t b = 0;
  // 0 is the failure answer of the opens, where it means no handle, but the success answer of the
  // transfers, which fail with 1.
  EXPECT_EQ(Os_I2cOpen(0, 0, 100000, 500), 0u);
  EXPECT_EQ(Os_I2cWrite(0x1, 0xAE, &b, 1, 0), 1);
  EXPECT_EQ(Os_GpioOpen(0, 0, 1), 0u);
  EXPECT_EQ(Os_GpioWrite(0x1, 1, 1), 1);
  EXPECT_EQ(Os_BlPwmEnable(0), 1);
}

TEST_F(ObservedWrappers, InterruptSetCarriesItsWordsInRecordOrder) {
  boot();
  Os_IntSet(0x00000003, true, 0x44, 0x8, 1);
  ASSERT_EQ(g_sent.command, VYRHWIOC_INT_SET);
  ASSERT_EQ(g_sent.count, 5);
  // Copied into the record type so that each argument is checked by field: the wrapper takes the
  // block last, after the register 0x44 and the bits 0x8.
  vyrhw_int_set_req r;
  std::memcpy(&r, g_sent.words, sizeof r);
  EXPECT_EQ(r.set, 1u);
  EXPECT_EQ(r.block, 1u);
  EXPECT_EQ(r.status_reg, 0x44u);
  EXPECT_EQ(r.status_bits, 0x8u);
}

TEST_F(ObservedWrappers, PowerMemoryAndRegisterRequests) {
  boot();
  // XCLK power saving: the kernel leaves its result word over the first word.
  vyrhw_xclk_req x = {};
  x.arg = 300;
  x.params[0] = 0x2BF8;
  x.params[1] = 0x1;
  // The return value says just that the request was served; the outcome of the power saving itself
  // is in x.arg.
  EXPECT_EQ(Os_XclkShutdown(&x), 0);
  EXPECT_EQ(g_sent.command, VYRHWIOC_XCLK_SHUTDOWN);
  // Checked on the observer's copy, since x.arg no longer holds 300 after the call.
  EXPECT_EQ(g_sent.words[0], 300u);
  EXPECT_EQ(g_sent.words[1], 0x2BF8u);
  EXPECT_EQ(g_sent.count, 26);
  // The kernel side of power saving is still an empty step answering -1;
  // what is checked is that its answer comes back in the first word.
  EXPECT_EQ(static_cast<int32_t>(x.arg), -1);
  EXPECT_EQ(Os_XclkShutdown(nullptr), 2);

  // Atomic register access: one read of the strap register.
  chip::reg_poke(0x48, 0x12345678);
  // Two entries of three words: the header, then one operation whose first word is the register
  // address shifted left by 4 with operation 1 in the low bits, 0x481 for register 0x48. The value
  // read lands in the second word of that entry, req[4].
  uint32_t req[6] = {1u << 4, 0, 0, 0x48u << 4 | 1u, 0, 0};
  EXPECT_EQ(Os_AtomicRegAccess(req), 0);
  EXPECT_EQ(req[4], 0x12345678u);
  req[0] = 0x13;  // low bits must be zero
  EXPECT_EQ(Os_AtomicRegAccess(req), 2);
  EXPECT_EQ(Os_AtomicRegAccess(nullptr), 2);
}

TEST_F(OsWrappers, MemoryLayoutIsCheckedBeforeUse) {
  boot();
  // The boot values are shared by the whole kernel side, so they are saved here and put back after
  // the loop.
  const hk_boot_info saved = {hk_boot_memory_mb(), hk_boot_ref_freq(), hk_boot_linux_start(), hk_boot_splash()};
  struct Case {
    // Up to 512 the memory value counts megabytes, above that bytes: 128 gives 0x08000000, while
    // 0x300 is a mere 768 bytes and lies below any start in the table.
    uint32_t memory_mb, linux_start;
    int status;
    uint32_t size;
  } cases[] = {
      {128, 0x04000000, 0, 128u << 20},
      {512, 0x500, 0, 512u << 20},  // the OS starts right after the monitor
      {128, 0x4FF, 2, 0},           // starts inside the boot monitor
      {128, 0x08000001, 2, 0},      // starts beyond the memory
      {0x300, 0x04000000, 2, 0},    // above 512 the value counts bytes: too small
      {0x10000000, 0x04000000, 0, 0x10000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.memory_mb << " / " << k.linux_start);
    // Just the memory size and the OS start vary; the monitor size stays 0x500, which makes 0x500
    // the lowest valid start and 0x4FF one too low.
    hk_set_boot_info({k.memory_mb, saved.ref_freq_hz, k.linux_start, saved.splash_phys});
    vyrhw_mem_info info = {};
    EXPECT_EQ(Os_GetMemInfo(&info), k.status);
    // The record is filled even when the layout is rejected, so callers have to go by the status
    // and not by the contents.
    EXPECT_EQ(info.first, 0x500u);
    EXPECT_EQ(info.linux_start, k.linux_start);
    EXPECT_EQ(Os_GetMemSize(), k.size);
  }
  hk_set_boot_info(saved);
}

TEST_F(OsWrappers, SystemTimeIsTheBoardsClock) {
  boot();
  // Kept so that the last step can set the board's clock back, less the moment the test took.
  uint32_t before = 0;
  ASSERT_EQ(Os_GetSystemTime(&before), 0);
  ASSERT_EQ(Os_SetSystemTime(1000000000u), 0);
  uint32_t now = 0;
  ASSERT_EQ(Os_GetSystemTime(&now), 0);
  // The clock runs on between the set and the read, so up to two seconds of progress are allowed.
  EXPECT_GE(now, 1000000000u);
  EXPECT_LE(now, 1000000002u);
  EXPECT_EQ(Os_GetSystemTime(nullptr), 2);
  EXPECT_EQ(Os_SetSystemTime(before), 0);
}

}  // namespace
