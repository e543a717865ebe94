// The tuner and demodulator driver framework with a recording chip driver in
// place of the demodulator and the board's real tuner drivers: registration,
// the reference-counted opens, receiver control, driver calls and their
// checks, and the chip lock between threads and between processes.
#include "tvapp/chiplib/frontend/scd/scd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/frontend/frontend_testing.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

using fetest::calls;
using fetest::calls_starting;
using fetest::clear_calls;
using Strings = std::vector<std::string>;

constexpr uint64_t kMs = 1000000ull;

class Scd : public fetest::FrontendBoard {
 protected:
  ScdChipEntry* chip0() {
    SCD_HANDLE c = nullptr;
    EXPECT_EQ(scdGetChipFromInstance(0, &c), 0u);
    return static_cast<ScdChipEntry*>(c);
  }
  ScdTunerEntry* tuner(uint32_t i) {
    SCD_HANDLE t = nullptr;
    EXPECT_EQ(scdGetTunerFromInstance(i, &t), 0u);
    return static_cast<ScdTunerEntry*>(t);
  }
};

// The kernel semaphore behind a lock id.
const lld_sem_entry& kernel_sem(uint32_t id) { return lld_sem_table()[id - 1]; }

// Waits until somebody sleeps on the semaphore.
bool until_sleeping(uint32_t id, std::source_location where = std::source_location::current()) {
  return vyrtest::wait_until([id] { return hk_waitqueue_active(&kernel_sem(id).wq); }, "a sleeper on the semaphore", 0,
                             where);
}

using vyrtest::eventually;

// ---- Registration -------------------------------------------------------------------

TEST_F(Scd, RegistrationRefusesWhatIsOutOfRangeTakenOrFull) {
  start();
  initialize();
  static const TunerOperationTable kTuner = {};
  const ChipOperationTable chip_ops = fetest::recording_table();
  struct Case {
    uint32_t result;
    uint32_t expected;
    const char* text;
  };
  out_->clear();
  const Case cases[] = {
      {scdAddChip(2, &chip_ops, nullptr, nullptr), 3, "scdAddChip: chip instance 2 out of range\n"},
      {scdAddChip(1, nullptr, nullptr, nullptr), 3, "scdAddChip: functions 00000000 out of range\n"},
      {scdAddChip(0, &chip_ops, nullptr, nullptr), 6, "scdAddChip: chip instance 0 already added\n"},
      {scdAddTuner(0, 25, &kTuner, nullptr, nullptr), 3, "scdAddTuner: tuner instance 25 out of range\n"},
      {scdAddTuner(2, 5, &kTuner, nullptr, nullptr), 3, "scdAddTuner: chip instance 2 out of range\n"},
      {scdAddTuner(0, 5, nullptr, nullptr, nullptr), 3, "scdAddTuner: functions 00000000 out of range\n"},
      {scdAddTuner(0, 24, &kTuner, nullptr, nullptr), 7, "scdAddTuner: tuner instance 24 already added\n"},
      {scdAddFAT(2, 24, "x", nullptr), 3, "scdAddFAT: chip instance 2 out of range\n"},
      {scdAddFAT(0, 25, "x", nullptr), 3, "scdAddFAT: tuner instance 25 out of range\n"},
      {scdAddFAT(0, SCD_NO_INSTANCE, "x", nullptr), 3, "scdAddFAT: tuner instance 4294967295 out of range\n"},
      {scdAddFDC(0, 25, "x", nullptr), 3, "scdAddFDC: tuner instance 25 out of range\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.text;
    EXPECT_TRUE(out_->contains(c.text)) << c.text << "\n" << out_->text();
  }

  // The start-up registered FAT 0; one more fits, a third does not.
  SCD_HANDLE fat1 = nullptr;
  EXPECT_EQ(scdAddFAT(1, 3, "second", &fat1), 0u);
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat1)->instance, 1u);
  out_->clear();
  EXPECT_EQ(scdAddFAT(0, 3, "third", nullptr), 3u);
  EXPECT_EQ(out_->text(), "scdAddFAT: no FAT available\n");

  // An FDC may have no tuner, and there is one FDC only.
  SCD_HANDLE fdc = nullptr;
  EXPECT_EQ(scdAddFDC(0, SCD_NO_INSTANCE, "oob", &fdc), 0u);
  uint32_t t = 0;
  EXPECT_EQ(scdGetFDCTuner(0, &t), 7u) << "no tuner";
  EXPECT_EQ(scdGetFATTuner(1, &t), 0u);
  EXPECT_EQ(t, 3u);
  EXPECT_EQ(scdGetFATTuner(2, &t), 3u);
  out_->clear();
  EXPECT_EQ(scdAddFDC(0, 1, "oob", nullptr), 9u);
  EXPECT_EQ(out_->text(), "scdAddFDC: no FDC available\n");
}

TEST_F(Scd, BeforeInitialisationTheOperationsRefuseAndTheLookupsAnswer) {
  start();
  ASSERT_EQ(scdCleanup(), 2u) << "no framework left over from an earlier test";
  out_->clear();
  SCD_HANDLE h = nullptr;
  ScdVersion v = {};
  uint32_t u = 0;
  struct Case {
    uint32_t result;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {scdOpenChip(0, &h), "scdOpenChip"},       {scdOpenTuner(24, &h), "scdOpenTuner"},
      {scdOpenFAT(0, &h), "scdOpenFAT"},         {scdOpenFDC(0, &h), "scdOpenFDC"},
      {scdStart(&u, 2), "scdStart"},             {scdStop(&u), "scdStop"},
      {scdGetStatus(&u, 9, &v, 4), "scdGetStatus"}, {scdSetConfig(&u, 1, &v, 4), "scdSetConfig"},
      {scdWriteGPIO(&u, 1, 1), "scdWriteGPIO"},  {scdSetTunerFrequency(&u, 1, 2), "scdSetTunerFrequency"},
      {scdGetVersion(0, 0, &v), "scdGetVersion"}, {scdGetChip(&u, &h), "scdGetChip"},
      {scdGetInstance(&u, &u), "scdGetInstance"}, {scdCleanup(), "scdCleanup"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, 2u) << c.name;
    EXPECT_TRUE(out_->contains(std::string(c.name) + ": SCD not initialized\n")) << c.name;
  }
  EXPECT_EQ(scdGetChipFromInstance(1, &h), 0u) << "lookups do not look at the flag";
  EXPECT_EQ(scdInitialize(1), 3u) << "a non-zero flag";
}

TEST_F(Scd, HandleLookupsAnswerByKind) {
  start();
  initialize();
  static const TunerOperationTable kTuner = {};
  SCD_HANDLE loose = nullptr, fdc = nullptr, free_chip = nullptr;
  ASSERT_EQ(scdAddTuner(SCD_NO_INSTANCE, 9, &kTuner, &loose, nullptr), 0u);
  ASSERT_EQ(scdAddFDC(0, SCD_NO_INSTANCE, "oob", &fdc), 0u);
  ASSERT_EQ(scdGetChipFromInstance(1, &free_chip), 0u);
  SCD_HANDLE fat = open_fat();
  uint32_t instance = 0;
  EXPECT_EQ(scdGetInstance(tuner(24), &instance), 0u);
  EXPECT_EQ(instance, 24u);
  EXPECT_EQ(scdGetInstance(fdc, &instance), 0u);
  EXPECT_EQ(instance, 0u);
  out_->clear();
  EXPECT_EQ(scdGetInstance(free_chip, &instance), 3u);
  EXPECT_EQ(scdGetInstance(nullptr, &instance), 3u);
  EXPECT_EQ(out_->text(), "scdGetInstance: invalid handle type\nscdGetInstance: bad handle\n");

  SCD_HANDLE h = nullptr;
  EXPECT_EQ(scdGetChip(tuner(24), &h), 0u);
  EXPECT_EQ(h, chip0());
  EXPECT_EQ(scdGetChip(fat, &h), 0u);
  EXPECT_EQ(h, chip0());
  out_->clear();
  EXPECT_EQ(scdGetChip(loose, &h), 6u);
  EXPECT_EQ(scdGetChip(free_chip, &h), 3u);
  EXPECT_EQ(out_->text(), "scdGetChip: bad chip handle\nscdGetChip: invalid handle type\n");

  EXPECT_EQ(scdGetTuner(fat, &h), 0u);
  EXPECT_EQ(h, tuner(24));
  out_->clear();
  EXPECT_EQ(scdGetTuner(chip0(), &h), 3u);
  EXPECT_EQ(scdGetTuner(fdc, &h), 7u);
  EXPECT_EQ(scdGetTuner(loose, &h), 12u);
  EXPECT_EQ(out_->text(),
            "scdGetTuner: invalid handle type\nscdGetTuner: bad tuner handle\nscdGetTuner: tuner handle is not open\n");

  const void* user = &user;
  EXPECT_EQ(scdGetUser(loose, &user), 0u);
  EXPECT_EQ(user, nullptr);
  out_->clear();
  EXPECT_EQ(scdGetUser(fat, &user), 1u);
  EXPECT_EQ(out_->text(), "") << "no message for a receiver";
  EXPECT_EQ(scdCloseFAT(fat), 0u);
}

// ---- Opening and closing ---------------------------------------------------------------

TEST_F(Scd, AFatOpenedTwiceOpensChipAndTunerOnceAndTheChipOnEveryOpen) {
  start();
  initialize();
  ScdChipEntry* chip = chip0();
  ScdTunerEntry* td = tuner(kHalTunerTd1636f);
  SCD_HANDLE a = open_fat();
  SCD_HANDLE b = open_fat();
  ASSERT_EQ(a, b);
  auto* fat = static_cast<ScdReceiverEntry*>(a);
  EXPECT_EQ((Strings{"Open chip0", "Open FAT0", "GetStatus FAT0 2", "SetConfig FAT0 7", "Open FAT0", "GetStatus FAT0 2",
                     "SetConfig FAT0 7"}),
            calls());
  EXPECT_EQ(fetest::loaded_script(), TD1636_AGC_SCRIPT) << "the TD1636F's script reached the chip";
  EXPECT_EQ(fat->open_count, 2u);
  EXPECT_EQ(fat->state, SCD_STATE_OPEN);
  EXPECT_EQ(td->open_count, 1u);
  EXPECT_EQ(chip->open_count, 2u) << "the FAT and, through the hal, its tuner";
  EXPECT_NE(chip->lock, 0u);
  EXPECT_NE(td->lock, 0u);

  clear_calls();
  EXPECT_EQ(scdCloseFAT(a), 0u);
  EXPECT_EQ((Strings{"Close FAT0"}), calls());
  EXPECT_EQ(chip->open_count, 2u);
  EXPECT_EQ(scdCloseFAT(a), 0u);
  EXPECT_EQ((Strings{"Close FAT0", "Close FAT0", "Close chip0"}), calls());
  EXPECT_EQ(fat->state, SCD_STATE_CLOSED);
  EXPECT_EQ(chip->open_count, 0u);
  EXPECT_EQ(chip->state, SCD_STATE_CLOSED);
  EXPECT_EQ(chip->lock, 0u);
  EXPECT_EQ(td->open_count, 0u);
  EXPECT_EQ(td->lock, 0u);
  out_->clear();
  EXPECT_EQ(scdCloseFAT(a), 13u);
  EXPECT_EQ(out_->text(), "scdCloseFAT: FAT not open\n");
}

TEST_F(Scd, AFailingFirstOpenClosesWhatItOpenedAndASecondFailingOpenLeavesTheFirst) {
  start();
  initialize();
  ScdChipEntry* chip = chip0();
  fetest::fail_next("Open", 0x33);  // the chip's own open
  SCD_HANDLE h = nullptr;
  EXPECT_EQ(scdOpenFAT(0, &h), 0x33u);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(out_->contains("scdOpenChip: error opening chip instance 0\n"));
  EXPECT_TRUE(out_->contains("scdOpenFAT: open chip failed\n"));
  EXPECT_EQ(chip->open_count, 0u);
  EXPECT_EQ(chip->lock, 0u);

  SCD_HANDLE fat = open_fat();
  clear_calls();
  out_->clear();
  fetest::fail_next("Open", 0x44);  // the receiver's open, on the second user
  EXPECT_EQ(scdOpenFAT(0, &h), 0x44u);
  EXPECT_EQ(out_->text(), "scdOpenFAT: error opening chip FAT\n");
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat)->open_count, 1u);
  EXPECT_EQ(chip->open_count, 2u) << "the first user's chip and tuner stay open";
  EXPECT_EQ(scdCloseFAT(fat), 0u);
  EXPECT_EQ(chip->open_count, 0u);
}

TEST_F(Scd, TheLastCloseOfARunningFatStopsItFirst) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  ASSERT_EQ(scdStart(fat, SCD_MOD_FORMAT__8VSB), 0u);
  clear_calls();
  out_->clear();
  EXPECT_EQ(scdCloseFAT(fat), 0u);
  EXPECT_EQ(out_->text(), "scdCloseFAT: stopping\n");
  EXPECT_EQ((Strings{"Stop FAT0", "Close FAT0", "Close chip0"}), calls());
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat)->state, SCD_STATE_CLOSED);
}

TEST_F(Scd, CleanupClosesWhatIsOpenAndFreesTheTables) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  SCD_HANDLE t0 = nullptr;
  ASSERT_EQ(scdOpenTuner(0, &t0), 0u);
  ASSERT_EQ(scdStart(fat, SCD_MOD_FORMAT__256QAM), 0u);
  clear_calls();
  out_->clear();
  EXPECT_EQ(scdCleanup(), 0u);
  EXPECT_EQ(out_->text(), "scdCleanup: closing FAT 0\nscdCloseFAT: stopping\nscdCleanup: closing tuner 0\n");
  EXPECT_EQ((Strings{"Stop FAT0", "Close FAT0", "Close chip0"}), calls());
  SCD_HANDLE c = nullptr;
  ASSERT_EQ(scdGetChipFromInstance(0, &c), 0u);
  EXPECT_EQ(*static_cast<uint32_t*>(c), SCD_KIND_FREE);
  EXPECT_EQ(scdOpenFAT(0, &fat), 2u);
}

TEST_F(Scd, TheFdcStartsFromFormatZeroOnEveryOpenAndRunsWithoutAScript) {
  start();
  initialize();
  SCD_HANDLE fdc = nullptr;
  ASSERT_EQ(scdAddFDC(0, SCD_NO_INSTANCE, "M433 FDC", &fdc), 0u);
  SCD_HANDLE h = nullptr;
  ASSERT_EQ(scdOpenFDC(0, &h), 0u);
  ASSERT_EQ(h, fdc);
  EXPECT_EQ(out_->text(), "scdGetStatus: error 3 getting chip status\nscdOpenFDC: get tuner AGC failed\n")
      << "the out-of-band receiver has no tuner script";
  ASSERT_EQ(scdStart(fdc, SCD_MOD_FORMAT__FDC), 0u);
  ASSERT_EQ(scdOpenFDC(0, &h), 0u);
  clear_calls();
  EXPECT_EQ(scdStart(fdc, SCD_MOD_FORMAT__LAST), 0u);
  EXPECT_EQ((Strings{"Start FDC 0"}), calls()) << "the second open reset the format";

  uint32_t record[19] = {};
  EXPECT_EQ(scdGetStatus(fdc, SCD_STATUS_FDC, record, 76), 0u);
  EXPECT_EQ(record[1], 1u);
  ScdVersion v = {};
  EXPECT_EQ(scdGetVersion(SCD_VERSION_FDC, 0, &v), 0u);
  EXPECT_STREQ(v.name, "M433 FDC");
  EXPECT_EQ(v.extra, SCD_VERSION_FDC) << "the chip driver was asked for kind 5";

  EXPECT_EQ(scdCloseFDC(fdc), 0u);
  out_->clear();
  clear_calls();
  EXPECT_EQ(scdCloseFDC(fdc), 0u);
  EXPECT_EQ(out_->text(), "scdCloseFDC: stopping\n");
  EXPECT_EQ((Strings{"Stop FDC", "Close FDC", "Close chip0"}), calls());
  out_->clear();
  EXPECT_EQ(scdCloseFDC(fdc), 14u);
  EXPECT_EQ(scdCloseFDC(open_fat()), 3u);
  EXPECT_EQ(scdOpenFDC(1, &h), 3u);
  EXPECT_EQ(out_->text(), "scdCloseFDC: FDC not open\nscdCloseFDC: bad handle\nscdOpenFDC: instance 1 out of range\n");
}

// A tuner of our own whose Init and Deinit answer what the test sets.
uint32_t g_tuner_init = 0, g_tuner_deinit = 0;
const TunerOperationTable kFailingTuner = {
    nullptr,
    [](SCD_HANDLE, uint32_t) { return g_tuner_init; },
    [](SCD_HANDLE) { return g_tuner_deinit; },
    nullptr,
    nullptr,
    nullptr,
};

TEST_F(Scd, ATunerThatFailsToStartOrStopGivesBackItsLockAndItsChip) {
  start();
  initialize();
  ASSERT_EQ(scdAddTuner(0, 6, &kFailingTuner, nullptr, nullptr), 0u);
  ScdChipEntry* chip = chip0();
  ScdTunerEntry* t = tuner(6);
  g_tuner_init = 0x71;
  SCD_HANDLE h = nullptr;
  EXPECT_EQ(scdOpenTuner(6, &h), 0x71u);
  EXPECT_EQ(out_->text(), "scdOpenTuner: error initializing tuner\n");
  EXPECT_EQ(t->open_count, 0u);
  EXPECT_EQ(t->lock, 0u);
  EXPECT_EQ(chip->open_count, 0u) << "the chip the hal opened for it is closed again";

  g_tuner_init = 0;
  g_tuner_deinit = 0x72;
  ASSERT_EQ(scdOpenTuner(6, &h), 0u);
  EXPECT_EQ(chip->open_count, 1u);
  out_->clear();
  EXPECT_EQ(scdCloseTuner(h), 0x72u);
  EXPECT_EQ(out_->text(), "scdCloseTuner: error deinitializing tuner\n");
  EXPECT_EQ(t->open_count, 0u) << "counted as closed";
  EXPECT_EQ(t->state, SCD_STATE_CLOSED);
  EXPECT_EQ(t->lock, 0u);
  EXPECT_EQ(chip->open_count, 0u);
  g_tuner_deinit = 0;

  // The tuner calls need an open tuner.
  uint8_t b[1] = {0};
  out_->clear();
  EXPECT_EQ(scdWriteTuner(h, 0, 0, 1, b), 10u);
  EXPECT_EQ(scdReadTuner(chip, 0, 0, 1, b), 3u);
  EXPECT_EQ(scdTunerIOCTL(h, 1, nullptr, nullptr), 10u);
  EXPECT_EQ(out_->text(),
            "scdWriteTuner: handle is not open\nscdReadTuner: bad handle\nscdTunerIOCTL: handle is not open\n");
  ASSERT_EQ(scdOpenTuner(6, &h), 0u);
  EXPECT_EQ(scdTunerIOCTL(h, 1, nullptr, nullptr), 0u) << "no control operation: nothing to refuse";
  clear_calls();
  EXPECT_EQ(scdReadTuner(tuner(6), 0, 0, 1, b), 0u);
  EXPECT_EQ((Strings{"ReadI2C C0 1"}), calls()) << "tuner 6 sits at 0xC0";
  EXPECT_EQ(scdCloseTuner(h), 0u);
}

// ---- Receiver control --------------------------------------------------------------------

TEST_F(Scd, StartWithFormatOneRepeatsTheLastStartAndStopKeepsItOpen) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  auto* rx = static_cast<ScdReceiverEntry*>(fat);
  clear_calls();
  EXPECT_EQ(scdStart(fat, SCD_MOD_FORMAT__LAST), 0u);
  EXPECT_EQ(scdStart(fat, SCD_MOD_FORMAT__256QAM), 0u);
  EXPECT_EQ(scdStart(fat, SCD_MOD_FORMAT__LAST), 0u);
  EXPECT_EQ(rx->state, SCD_STATE_RUNNING);
  EXPECT_EQ(scdStop(fat), 0u);
  EXPECT_EQ(rx->state, SCD_STATE_OPEN);
  EXPECT_EQ((Strings{"Start FAT0 0", "Start FAT0 4", "Start FAT0 4", "Stop FAT0"}), calls())
      << "a fresh first open starts with format 0";

  fetest::fail_next("Start", 0x55);
  out_->clear();
  EXPECT_EQ(scdStart(fat, SCD_MOD_FORMAT__64QAM), 0x55u);
  EXPECT_EQ(out_->text(), "scdStart: error starting chip\n");
  EXPECT_EQ(rx->state, SCD_STATE_OPEN);

  SCD_HANDLE c = chip0();
  out_->clear();
  EXPECT_EQ(scdStart(c, 2), 3u);
  EXPECT_EQ(scdStart(nullptr, 2), 3u);
  EXPECT_EQ(out_->text(), "scdStart: bad handle\nscdStart: bad handle\n");
  ASSERT_EQ(scdCloseFAT(fat), 0u);
  out_->clear();
  EXPECT_EQ(scdStop(fat), 10u);
  EXPECT_EQ(out_->text(), "scdStop: handle is not open\n");
}

// Mended: a receiver whose chip no driver registered used to be marked
// running with the answer 0.
TEST_F(Scd, StartingAReceiverWhoseChipCannotBeFoundIsRefusedAndKeepsItsState) {
  start();
  initialize();
  SCD_HANDLE fat = nullptr;
  ASSERT_EQ(scdAddFAT(1, 3, "chip 1 FAT", &fat), 0u);
  SCD_HANDLE h = nullptr;
  EXPECT_EQ(scdOpenFAT(1, &h), 6u) << "chip 1 is not registered";
  // Such a receiver, open and stopped: its chip cannot be found.
  auto* rx = static_cast<ScdReceiverEntry*>(fat);
  rx->open_count = 1;
  rx->state = SCD_STATE_OPEN;
  rx->format = SCD_MOD_FORMAT__8VSB;
  out_->clear();
  EXPECT_EQ(scdStart(fat, SCD_MOD_FORMAT__256QAM), 6u);
  EXPECT_EQ(out_->text(), "scdStart: bad chip handle\n");
  EXPECT_EQ(rx->state, SCD_STATE_OPEN);
  EXPECT_EQ(rx->format, SCD_MOD_FORMAT__8VSB);
  EXPECT_EQ(scdStop(fat), 0u) << "stopping needs no chip";
  rx->open_count = 0;
}

TEST_F(Scd, SettingTheFrequencyOfARunningFatStopsTunesTunerThenChipAndRestarts) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  ASSERT_EQ(scdStart(fat, SCD_MOD_FORMAT__256QAM), 0u);
  clear_calls();
  EXPECT_EQ(scdSetTunerFrequency(fat, 57000000, SCD_MOD_FORMAT__8VSB), 0u) << out_->text();
  EXPECT_EQ((Strings{"Stop FAT0", "WriteI2C C0 0C A0 C2 11", "SetFrequency FAT0 57000000 2", "Start FAT0 4"}), calls());
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat)->state, SCD_STATE_RUNNING);

  ASSERT_EQ(scdStop(fat), 0u);
  clear_calls();
  EXPECT_EQ(scdSetTunerFrequency(fat, 57000000, SCD_MOD_FORMAT__8VSB), 0u);
  EXPECT_EQ((Strings{"WriteI2C C0 0C A0 C2 11", "SetFrequency FAT0 57000000 2"}), calls())
      << "a stopped FAT is tuned and not started";

  // A failing chip leaves the receiver stopped.
  ASSERT_EQ(scdStart(fat, SCD_MOD_FORMAT__8VSB), 0u);
  fetest::fail_next("SetFrequency", 0x66);
  clear_calls();
  out_->clear();
  EXPECT_EQ(scdSetTunerFrequency(fat, 63000000, SCD_MOD_FORMAT__8VSB), 0x66u);
  EXPECT_EQ(out_->text(), "scdSetTunerFrequency: error setting chip frequency\n");
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat)->state, SCD_STATE_OPEN);

  // The tuner alone, and a chip handle.
  SCD_HANDLE td = tuner(kHalTunerTd1636f);
  clear_calls();
  EXPECT_EQ(scdSetTunerFrequency(td, 57000000, SCD_MOD_FORMAT__8VSB), 0u);
  EXPECT_EQ((Strings{"WriteI2C C0 0C A0 C2 11"}), calls());
  out_->clear();
  EXPECT_EQ(scdSetTunerFrequency(chip0(), 57000000, SCD_MOD_FORMAT__8VSB), 3u);
  EXPECT_EQ(out_->text(), "");
}

// ---- Driver calls --------------------------------------------------------------------------

TEST_F(Scd, DriverCallsCheckTheirHandleAndReportDriverFailures) {
  start();
  initialize();
  SCD_HANDLE c = chip0();
  uint32_t v = 0;
  out_->clear();
  EXPECT_EQ(scdWriteGPIO(nullptr, 1, 1), 3u);
  EXPECT_EQ(scdReadGPIO(c, 1, &v), 10u) << "the chip is not open";
  EXPECT_EQ(out_->text(), "scdWriteGPIO: bad handle\nscdReadGPIO: handle is not open\n");

  SCD_HANDLE fat = open_fat();
  clear_calls();
  EXPECT_EQ(scdWriteGPIO(fat, 0x0100, 0x0100), 0u);
  EXPECT_EQ(scdReadGPIO(c, 0xFFFF, &v), 0u);
  EXPECT_EQ(v, 0x5A5Au);
  uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(scdWriteI2C(fat, 0xC2, 0x1234, 2, 3, bytes), 0u);
  EXPECT_EQ(scdReadI2C(fat, 0xC3, 0, 0, 3, bytes), 0u);
  EXPECT_EQ(bytes[2], 0xB2);
  EXPECT_EQ((Strings{"WriteGPIO 0100 0100", "ReadGPIO FFFF", "WriteI2C C2 sub 1234 01 02 03", "ReadI2C C3 3"}),
            calls());

  fetest::fail_next("WriteGPIO", 9);
  fetest::fail_next("GetStatus", 0x21);
  out_->clear();
  EXPECT_EQ(scdWriteGPIO(fat, 1, 1), 9u);
  EXPECT_EQ(scdGetStatus(fat, 4, &v, 4), 0x21u);
  EXPECT_EQ(out_->text(), "scdWriteGPIO: error writing chip GPIO\nscdGetStatus: error 33 getting chip status\n");

  // A driver without an operation: 4, without a message.
  SCD_HANDLE t0 = nullptr;
  ASSERT_EQ(scdOpenTuner(0, &t0), 0u);
  out_->clear();
  EXPECT_EQ(scdTunerIOCTL(t0, 1, nullptr, nullptr), 1u) << "the UPC3220GR refuses every control operation";
  EXPECT_EQ(out_->text(), "scdTunerIOCTL: error in tuner ioctl\n");
  ChipOperationTable none = {};
  SCD_HANDLE chip1 = nullptr;
  ASSERT_EQ(scdAddChip(1, &none, &chip1, nullptr), 0u);
  ASSERT_EQ(scdOpenChip(1, &chip1), 0u);
  out_->clear();
  EXPECT_EQ(scdWriteGPIO(chip1, 1, 1), 4u);
  EXPECT_EQ(scdGetStatus(chip1, 1, &v, 4), 4u);
  EXPECT_EQ(out_->text(), "");
  EXPECT_EQ(scdCloseChip(chip1), 0u);
}

TEST_F(Scd, TheReceiverStatusRecordsCarryTheRunningFlagAndTheirSize) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  uint32_t record[40] = {};
  out_->clear();
  EXPECT_EQ(scdGetStatus(fat, SCD_STATUS_FAT, record, 159), 3u);
  EXPECT_EQ(out_->text(), "scdGetStatus: bad size\n");
  EXPECT_EQ(calls().back(), "GetStatus FAT0 9") << "refused after the driver ran";
  EXPECT_EQ(scdGetStatus(fat, SCD_STATUS_FAT, record, 160), 0u);
  EXPECT_EQ(record[0], 0xA5A5A5A5u) << "the driver's words stay";
  EXPECT_EQ(record[1], 0u);
  ASSERT_EQ(scdStart(fat, SCD_MOD_FORMAT__8VSB), 0u);
  EXPECT_EQ(scdGetStatus(fat, SCD_STATUS_FAT, record, 160), 0u);
  EXPECT_EQ(record[1], 1u) << "running";
  out_->clear();
  EXPECT_EQ(scdGetStatus(fat, SCD_STATUS_FDC, record, 76), 3u);
  EXPECT_EQ(out_->text(), "scdGetStatus: bad handle type\n");
  EXPECT_EQ(scdGetStatus(fat, SCD_STATUS_FAT, nullptr, 160), 3u) << "no record to write into";
}

TEST_F(Scd, SelectingAnotherTunerSwapsTheOpenTunersLoadsItsScriptAndTellsTheChip) {
  start();
  initialize();
  // A tuner of our own on chip 0 with a script of its own.
  static const int32_t kScript[] = {-200, 0xF101, 1, -100};
  static const TunerOperationTable kTuner = {
      nullptr, nullptr, nullptr, nullptr, nullptr, [](SCD_HANDLE, uint32_t command, void* data, void*) -> uint32_t {
        if (command != kTunerIoctlTuningScript) return 1;
        *static_cast<const int32_t**>(data) = kScript;
        return 0;
      }};
  ASSERT_EQ(scdAddTuner(0, 5, &kTuner, nullptr, nullptr), 0u);
  SCD_HANDLE fat = open_fat();
  ScdTunerEntry* td = tuner(kHalTunerTd1636f);
  ScdTunerEntry* t5 = tuner(5);
  ScdChipEntry* chip = chip0();
  clear_calls();
  uint32_t select = 5;
  EXPECT_EQ(scdSetConfig(fat, SCD_CONFIG_SELECT_TUNER, &select, 4), 0u) << out_->text();
  EXPECT_EQ((Strings{"GetStatus FAT0 2", "SetConfig FAT0 7", "SetConfig FAT0 12"}), calls());
  EXPECT_EQ(fetest::loaded_script(), kScript);
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat)->tuner_instance, 5u);
  EXPECT_EQ(td->open_count, 0u);
  EXPECT_EQ(t5->open_count, 1u);
  EXPECT_EQ(chip->open_count, 2u) << "tuner 5 holds chip 0 as tuner 24 did";

  out_->clear();
  select = 25;
  EXPECT_EQ(scdSetConfig(fat, SCD_CONFIG_SELECT_TUNER, &select, 4), 7u);
  EXPECT_EQ(scdSetConfig(fat, SCD_CONFIG_SELECT_TUNER, nullptr, 4), 3u);
  EXPECT_EQ(out_->text(), "scdSetConfig: tuner instance out of range\nscdSetConfig: arg out of range\n");
  EXPECT_EQ(scdCloseFAT(fat), 0u);
  EXPECT_EQ(t5->open_count, 0u);
  EXPECT_EQ(chip->open_count, 0u);
}

TEST_F(Scd, VersionsOfTheFrameworkChipsTunersAndReceivers) {
  start();
  initialize();
  struct Case {
    uint32_t kind, instance, result;
    const char* name;
    uint32_t major, minor, build;
  };
  // clang-format off
  const Case cases[] = {
      {0, 7, 0, "SCD", 0, 2, 26},
      {1, 0, 0, "REC CHIP", 1, 2, 3},
      {3, 0, 0, "REC CHIP", 1, 2, 3},
      {2, 24, 0, "NXP TD1636F", 1, 2, 6},
      {2, 0, 0, "UPC3220GR", 1, 2, 7},
      {4, 0, 0, "M433 FAT", 1, 2, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScdVersion v = {};
    EXPECT_EQ(scdGetVersion(c.kind, c.instance, &v), c.result) << c.kind;
    ASSERT_NE(v.name, nullptr) << c.kind;
    EXPECT_STREQ(v.name, c.name);
    EXPECT_EQ(v.major * 10000 + v.minor * 100 + v.build, c.major * 10000 + c.minor * 100 + c.build) << c.name;
  }
  ScdVersion v = {};
  EXPECT_EQ(scdGetVersion(0, 0, &v), 0u);
  EXPECT_EQ(v.extra, 35u);
  EXPECT_EQ(scdGetVersion(2, 5, &v), 3u) << "never registered";
  EXPECT_EQ(scdGetVersion(2, 25, &v), 3u);
  EXPECT_EQ(scdGetVersion(1, 1, &v), 3u);
  EXPECT_EQ(scdGetVersion(4, 1, &v), 3u);
  EXPECT_EQ(scdGetVersion(5, 0, &v), 3u) << "no FDC";
  EXPECT_EQ(scdGetVersion(6, 0, &v), 3u);
  EXPECT_EQ(scdGetVersion(0, 0, nullptr), 3u);
  static const TunerOperationTable kNoVersion = {};
  ASSERT_EQ(scdAddTuner(SCD_NO_INSTANCE, 7, &kNoVersion, nullptr, nullptr), 0u);
  EXPECT_EQ(scdGetVersion(2, 7, &v), 5u);
}

// ---- Locks ---------------------------------------------------------------------------------

TEST_F(Scd, ChipAndTunerLocksAreNamedKernelSemaphoresOfTheirOwn) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  const uint32_t chip_lock = chip0()->lock;
  const uint32_t tuner_lock = tuner(kHalTunerTd1636f)->lock;
  ASSERT_NE(chip_lock, 0u);
  ASSERT_NE(tuner_lock, 0u);
  EXPECT_NE(chip_lock, tuner_lock);
  EXPECT_EQ(kernel_sem(chip_lock).key, scdChipLockKey(0));
  EXPECT_NE(kernel_sem(chip_lock).key, 0u) << "a key of 0 would be private to this process";
  EXPECT_EQ(kernel_sem(tuner_lock).key, 32u) << "tuner 24";
  EXPECT_EQ(kernel_sem(chip_lock).count, 1) << "free between calls";
  EXPECT_EQ(scdCloseFAT(fat), 0u);
}

TEST_F(Scd, ADriverHoldingTheChipLockPast100MsMakesAConcurrentCallAnswerOne) {
  start({vyr::kDeviceWordM433Rev1, true});
  initialize();
  SCD_HANDLE fat = open_fat();
  const uint32_t lock = chip0()->lock;
  uint32_t word = 0;
  std::thread holder([&] { scdGetStatus(fat, fetest::kHoldItem, &word, 4); });
  EXPECT_TRUE(fetest::wait_until_held());

  std::atomic<int> result{-1};
  std::thread caller([&] { result = static_cast<int>(scdWriteGPIO(fat, 1, 1)); });
  EXPECT_TRUE(until_sleeping(lock));
  pc::advance(90 * kMs);
  EXPECT_EQ(result.load(), -1) << "still waiting at 90 ms";
  EXPECT_TRUE(hk_waitqueue_active(&kernel_sem(lock).wq));
  pc::advance(10 * kMs);
  EXPECT_TRUE(eventually([&] { return result.load() != -1; })) << "timed out at 100 ms";
  if (result.load() == -1) pc::advance(10000 * kMs);  // let it go, whatever its time-out
  caller.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_TRUE(out_->contains("scdWriteGPIO: error locking chip\n")) << out_->text();
  EXPECT_TRUE(calls_starting("WriteGPIO").empty()) << "the driver was not called";

  fetest::release_hold();
  holder.join();
  EXPECT_EQ(scdWriteGPIO(fat, 1, 1), 0u) << "free again";
}

// Another process opens chip 0 in its own framework and calls it while this
// process's driver holds the chip's lock.
int other_process_calls_the_chip(void*) {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  if (VyrCore_Initialize() != 0) return 20;
  fetest::reset_recording();
  ChipOperationTable gpio_only = {};
  gpio_only.WriteGPIO = fetest::recording_table().WriteGPIO;
  fetest::set_add_chip_table(gpio_only);
  fetest::ReportCapture out;
  if (scdInitialize(0) != 0) return 21;
  SCD_HANDLE chip = nullptr;
  if (scdOpenChip(0, &chip) != 0) return 22;
  uint32_t r = scdWriteGPIO(chip, 1, 1);
  if (r != 1) return 30 + static_cast<int>(r);
  if (!out.contains("scdWriteGPIO: error locking chip\n")) return 23;
  if (!fetest::calls_starting("WriteGPIO").empty()) return 24;
  return 0;
}

TEST_F(Scd, TheChipLockAlsoHoldsOffAnotherProcess) {
  start({vyr::kDeviceWordM433Rev1, true});
  initialize();
  SCD_HANDLE fat = open_fat();
  const uint32_t lock = chip0()->lock;
  uint32_t word = 0;
  std::thread holder([&] { scdGetStatus(fat, fetest::kHoldItem, &word, 4); });
  EXPECT_TRUE(fetest::wait_until_held());

  std::atomic<int> child{-100};
  std::thread runner([&] { child = vyrtest::run_in_child(other_process_calls_the_chip, nullptr); });
  EXPECT_TRUE(until_sleeping(lock)) << "the other process waits on the same semaphore";
  pc::advance(100 * kMs);
  EXPECT_TRUE(eventually([&] { return child.load() != -100; })) << "timed out at 100 ms";
  if (child.load() == -100) pc::advance(10000 * kMs);
  runner.join();
  EXPECT_EQ(child.load(), 0);

  fetest::release_hold();
  holder.join();
  hk_reap_dead_processes();
  EXPECT_EQ(scdCloseFAT(fat), 0u);
}

TEST_F(Scd, TheOsAdapterMapsLevelsAndRefusesWhatItCannotGive) {
  start();
  uint32_t lock = 0;
  EXPECT_EQ(scd_os_mutex_create(0x73630001, 2, &lock), 1u);
  ASSERT_EQ(scd_os_mutex_create(0x73630001, 1, &lock), 0u);
  EXPECT_EQ(scd_os_mutex_lock(lock, 1000), 0u);
  EXPECT_EQ(scd_os_mutex_unlock(lock), 0u);
  EXPECT_EQ(scd_os_mutex_delete(lock), 0u);
  {
    ostest::ConsoleCapture quiet;
    EXPECT_EQ(scd_os_mutex_lock(lock, 1000), 1u) << "deleted";
  }

  const int expected[] = {0, 1, 20, 40, 70, 90, 99};  // level 0: the creator's, not recorded here
  static std::atomic<int> ran{0};
  static std::atomic<bool> release{false};
  ran = 0;
  for (uint32_t level = 0; level <= 6; ++level) {
    release = false;
    void* thread = nullptr;
    ASSERT_EQ(scd_os_task_create(
                  [](void*) {
                    ++ran;
                    while (!release.load()) std::this_thread::yield();
                  },
                  nullptr, level, &thread),
              0u)
        << level;
    EXPECT_TRUE(vyrtest::wait_until([&] { return ran.load() > static_cast<int>(level); }, "the thread's entry"));
    ASSERT_EQ(ran.load(), static_cast<int>(level) + 1) << "the thread runs its entry";
    int priority = 0;
    if (level > 0) {
      EXPECT_EQ(VyrCore_HostTaskPriority(thread, &priority), 0) << level;
      EXPECT_EQ(priority, expected[level]) << level;
    }
    EXPECT_EQ(scd_os_task_set_priority(thread, 4), 0u);
    EXPECT_EQ(VyrCore_HostTaskPriority(thread, &priority), 0);
    EXPECT_EQ(priority, 70);
    release = true;
    EXPECT_EQ(scd_os_task_delete(thread), 0u);
  }
  void* thread = nullptr;
  EXPECT_EQ(scd_os_task_create([](void*) {}, nullptr, 7, &thread), 1u);
  EXPECT_EQ(scd_os_task_set_priority(nullptr, 7), 1u);
}

}  // namespace
