// The descrambler on the host board, beside the transport-stream
// processor's pipe: the demultiplexer's set-up as the chip model's PID and
// key tables hold it, control-word loads through the microcode engine's
// hold-off, the instance's close order, refusals that leave the hardware as
// it was, and a process that dies holding slots.
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/transport/ca_model.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/ca/hwl_ca.h"
#include "tvapp/chiplib/transport/tspf/tsp_path_testing.h"
#include "platform/testing/child.h"

namespace tsppath {
namespace {

// Yields of the test's own thread (the chip library's threads sleep too).
pthread_t g_counted;
uint32_t g_sleeps = 0;
// Used as the chip library's sleeper. g_counted has to be set before it is installed; because a
// single thread then raises the counter, the counter needs no lock.
void count_sleep(uint32_t) {
  if (pthread_equal(pthread_self(), g_counted)) ++g_sleeps;
}

// Fixture that adds the descrambler to a board with an open transport pipe. Its helpers open
// objects with success expected, and give the tests access to both sides of the state: the
// process's handles and the system contexts shared between processes.
class Descrambler : public PathBoard {
 protected:
  void SetUp() override {
    PathBoard::SetUp();
    // A failed ASSERT in the base set-up returns from that function only, so without this check
    // the lines below would use a context and pipe that may not exist.
    if (HasFatalFailure()) return;
    // Raises the descrambler's message level, since several tests look for its messages on the
    // console.
    ASSERT_EQ(Hwl_SetDebugLevel(context_, HWL_CA, 4, 0), 0);
    ASSERT_EQ(Tspf_GetPipeIndex(pipe_, &pipe_index_), 0);
  }
  HWL_HANDLE open_ca(uint32_t* exist = nullptr) {
    HWL_HANDLE ca = nullptr;
    // Starts at neither 0 nor 1, so a call that fails to write its answer shows up in the caller's
    // comparison.
    uint32_t e = 7;
    // EXPECT and not ASSERT: a fatal assertion can be used only in functions returning void.
    // Callers get whatever handle was written.
    EXPECT_EQ(HwlCa_Open(&ca, context_, HWL_CA_NAME, HWL_MODE_SHARED, &e), 0) << console_.text();
    if (exist) *exist = e;
    return ca;
  }
  HWL_HANDLE open_pid(HWL_HANDLE ca, uint32_t name) {
    HWL_HANDLE h = nullptr;
    uint32_t exist = 7;
    EXPECT_EQ(HwlCa_OpenPidFilter(ca, pipe_, &h, name, HWL_MODE_SHARED, &exist), 0) << name;
    return h;
  }
  HWL_HANDLE open_cw(HWL_HANDLE ca, uint32_t name) {
    HWL_HANDLE h = nullptr;
    uint32_t exist = 7;
    EXPECT_EQ(HwlCa_OpenCW(ca, &h, name, HWL_MODE_SHARED, &exist), 0) << name;
    return h;
  }
  CaProcessContext* process() { return Ca_ProcessContext(context_); }
  CaSystemContext* system() { return Ca_SystemContext(context_->frame); }
  // A handle is the address of an element in the process's array, so subtracting the array's start
  // gives the slot. This holds only for handles of this process and of the right kind.
  uint32_t slot_of(HWL_HANDLE pid) { return static_cast<uint32_t>(static_cast<CaHandle*>(pid) - process()->pid); }
  uint32_t cw_slot_of(HWL_HANDLE cw) { return static_cast<uint32_t>(static_cast<CaHandle*>(cw) - process()->cw); }
  static bool same(const chip::ca::Entry& a, const chip::ca::Entry& b) {
    return a.word[0] == b.word[0] && a.word[1] == b.word[1] && a.word[2] == b.word[2];
  }

  uint32_t pipe_index_ = 0;
};

// Follows the demultiplexer's use from open to close: a PID entry with its descrambler, three
// control-word loads with read-back, one IV load, the handle checks, and closing in order.
// Expected values are compared with the chip model's tables, not just with what the library
// reports.
TEST_F(Descrambler, TheDemultiplexersSetUpLeavesItsSlotsEntryAndLoadsControlWords) {
  uint32_t exist = 7;
  HWL_HANDLE ca = open_ca(&exist);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(exist, 0u);
  // One control word per demultiplexer instance; the sixth takes slot 5.
  HWL_HANDLE cw[6];
  // Six different names opened in turn take slots 0 to 5, so the last one has a slot number that
  // is visible in the expected words.
  for (uint32_t n = 0; n < 6; ++n) cw[n] = open_cw(ca, 0x100 + n);
  ASSERT_EQ(cw_slot_of(cw[5]), 5u);
  // The CA PID filter beside the TS PID filter: same pipe, same name.
  const uint32_t name = 0x31;
  HWL_HANDLE ts = open_filter(name);
  HWL_HANDLE pid = open_pid(ca, name);
  ASSERT_NE(ts, nullptr);
  ASSERT_NE(pid, nullptr);
  // Fields in order: mode 2, type 4, three keys, no M2 key, flag 1. The property read-back further
  // down confirms which number is which.
  const CaDescramblerDescriptor descrambler = {2, 4, {cw[5], nullptr, nullptr}, nullptr, 1};
  ASSERT_EQ(HwlCa_SetPidDescrambler(pid, &descrambler), 0) << console_.text();
  ASSERT_EQ(HwlCa_SetPidFilter(pid, 0x31), 0);
  ASSERT_EQ(HwlCa_EnablePidFilter(pid, 1), 0);
  const chip::ca::Entry e = chip::ca::pid_entry(slot_of(pid));
  // PID in the low 13 bits, the pipe number from bit 13 and the enable bit at 24.
  EXPECT_EQ(e.word[0], 0x31u | pipe_index_ << 13 | 1u << 24);
  // Type 4 becomes code 3, mode 2 becomes 1 in bits from 4, key slot 5 sits from bit 12 and the
  // flag is bit 30.
  EXPECT_EQ(e.word[1], 3u | 1u << 4 | 5u << 12 | 1u << 30);
  EXPECT_EQ(e.word[2], 0x80000004u) << "the scrambler stays off";
  CaPidFilterProperties props{};
  ASSERT_EQ(HwlCa_GetPidFilterProperties(pid, &props), 0);
  EXPECT_EQ(props.enable, 1u);
  EXPECT_EQ(props.pid, 0x31u);
  EXPECT_EQ(props.descrambler.type, 4u);
  EXPECT_EQ(props.descrambler.mode, 2u);
  EXPECT_EQ(props.descrambler.key[0], cw[5]);
  EXPECT_EQ(props.descrambler.flag, 1u);
  EXPECT_EQ(props.scrambler.type, 1u);
  // A second open of the name shares the slot and leaves its entry alone.
  uint32_t shared = 0;
  HWL_HANDLE again = nullptr;
  ASSERT_EQ(HwlCa_OpenPidFilter(ca, pipe_, &again, name, HWL_MODE_SHARED, &shared), 0);
  EXPECT_EQ(again, pid);
  EXPECT_EQ(shared, 1u);
  EXPECT_TRUE(same(chip::ca::pid_entry(slot_of(pid)), e));
  // The handle equals pid, so this gives back the second open; the first is closed at the end of
  // the test.
  EXPECT_EQ(HwlCa_ClosePidFilter(again), 0);

  // Even and odd words as they arrive (key source 2, key type 1), and one
  // processed with the control word of slot 3 (key type 2).
  struct Load {
    // The last two fields are expectations: the table entry that must be written and the control
    // word it must hold.
    uint32_t parity, type;
    HWL_HANDLE key_a;
    uint32_t entry, control;
  };
  // Slot 5 is entry 37 for odd and 5 for even. In the odd rows the three key indexes are shifted
  // by 32: unnamed keys are slot 0, hence 32, and slot 3 gives 35. The row naming a key comes
  // last, because a null key handle keeps the index stored earlier.
  const Load loads[] = {
      {HWL_CA_PARITY_ODD, 1, nullptr, 37, 8u | 32u << 8 | 32u << 16 | 32u << 24},
      {HWL_CA_PARITY_EVEN, 1, nullptr, 5, 8u},
      {HWL_CA_PARITY_ODD, 2, cw[3], 37, 3u | 8u | 35u << 8 | 32u << 16 | 32u << 24},
  };
  uint32_t words = 0x11110000;
  for (const Load& l : loads) {
    SCOPED_TRACE(l.entry);
    // Raised before use, so the loads carry different words and a stale value from the previous
    // one cannot pass.
    ++words;
    const uint32_t loads_before = chip::ca::cw_loads(), held_before = chip::ca::cw_loads_held_off();
    const uint32_t hold_offs = chip::mce::hold_offs();
    // Key word 1 precedes key word 0 in the descriptor. The first load has word 0 = 0x11110001 and
    // word 1 = 0x1111FFFE, so swapped words would be noticed.
    const CaCwIvDescriptor d = {l.parity, HWL_CA_KEYS_TABLE,          l.type, words ^ 0xFFFF,
                                words,    {l.key_a, nullptr, nullptr}};
    ASSERT_EQ(HwlCa_SetCWIV(cw[5], 1, &d), 0) << console_.text();
    // set_entry leaves the index register on the entry it wrote last, so the key registers can be
    // read back here.
    EXPECT_EQ(VyrCore_ReadReg32(0, CA_CW_INDEX), l.entry);
    EXPECT_EQ(VyrCore_ReadReg32(0, CA_CW_KEY0), words);
    EXPECT_EQ(VyrCore_ReadReg32(0, CA_CW_KEY1), words ^ 0xFFFF);
    EXPECT_TRUE(same(chip::ca::cw_entry(l.entry), {{words, words ^ 0xFFFF, l.control}}));
    // Written by the kernel while the microcode engine held off, which
    // then went on.
    EXPECT_EQ(chip::ca::cw_loads(), loads_before + 1);
    EXPECT_EQ(chip::ca::cw_loads_held_off(), held_before + 1);
    EXPECT_EQ(chip::mce::hold_offs(), hold_offs + 1);
    EXPECT_FALSE(chip::mce::held_off());
    CaCwIvDescriptor back{};
    // The parity is an input of the read and selects the half to fetch.
    back.parity = l.parity;
    ASSERT_EQ(HwlCa_GetCWIV(cw[5], 1, &back), 0);
    EXPECT_EQ(back.key_source, HWL_CA_KEYS_TABLE);
    EXPECT_EQ(back.key_type, l.type);
    EXPECT_EQ(back.key_word0, words);
    EXPECT_EQ(back.key_word1, words ^ 0xFFFF);
    EXPECT_EQ(back.key[0], l.key_a ? l.key_a : cw[0]) << "key A names slot 3, else slot 0";
  }

  // An IV slot 5 with parity 1 is IV entry 13, its control word a plain write.
  const uint32_t cw_loads = chip::ca::cw_loads();
  // No open is needed for an IV here: the handle is taken straight from the process's array. Word
  // 1 is 0x22 and word 0 is 0x11, and the three keys are slot 0 shifted by the IV step of 8.
  const CaCwIvDescriptor iv = {HWL_CA_PARITY_ODD, HWL_CA_KEYS_TABLE, 1, 0x22, 0x11, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(HwlCa_SetCWIV(&process()->iv[5], 0, &iv), 0) << console_.text();
  EXPECT_TRUE(same(chip::ca::iv_entry(13), {{0x11, 0x22, 8u | 8u << 8 | 8u << 16 | 8u << 24}}));
  // An unchanged count shows that the IV did not go through the control-word load path.
  EXPECT_EQ(chip::ca::cw_loads(), cw_loads);
  // The handle checks of the keys nobody hands out.
  CaIkRecord* ik = nullptr;
  // The null arguments also show that the outputs of a handle check are optional.
  EXPECT_EQ(Ca_GetIkContext(&process()->ik[4], nullptr, nullptr, &ik, nullptr), 0);
  EXPECT_EQ(ik, &system()->ik[4]);
  EXPECT_EQ(Ca_GetIkContext(cw[0], nullptr, nullptr, &ik, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(Ca_GetCssContext(&process()->css, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ca_GetM2Context(nullptr, nullptr, nullptr, nullptr, nullptr), HWL_ERROR_NULL_POINTER);

  EXPECT_EQ(HwlCa_ClosePidFilter(pid), 0);
  // The filter and the control words have to be closed before the instance, which refuses to close
  // while something is still open.
  for (HWL_HANDLE h : cw) EXPECT_EQ(HwlCa_CloseCW(h), 0);
  EXPECT_EQ(HwlCa_Close(ca), 0) << console_.text();
  EXPECT_EQ(process()->name, kCaFree);
}

// Walks through the open count and the close order, then checks what each stage leaves in the PID
// entry: closing the filter keeps its setting, closing the instance resets it.
TEST_F(Descrambler, TheInstanceClosesOnlyOnceNothingIsOpen) {
  HWL_HANDLE ca = open_ca();
  // A second open shares the instance; an exclusive one is refused.
  uint32_t exist = 7;
  HWL_HANDLE second = nullptr;
  ASSERT_EQ(HwlCa_Open(&second, context_, HWL_CA_NAME, HWL_MODE_SHARED, &exist), 0);
  EXPECT_EQ(second, ca);
  EXPECT_EQ(exist, 1u);
  // Starts as a non-null pointer, so the later null proves that the refused open cleared it.
  HWL_HANDLE refused = &refused;
  EXPECT_EQ(HwlCa_Open(&refused, context_, HWL_CA_NAME, HWL_MODE_EXCLUSIVE, &exist), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(HwlCa_Open(&refused, context_, 2, HWL_MODE_SHARED, &exist), HWL_ERROR_INVALID_NAME);
  // Two opens of the instance minus this one leave 1. The PID filter adds its own, so the next
  // close of the instance brings the count back to 1, which now belongs to the filter, and the
  // close after that is refused.
  EXPECT_EQ(HwlCa_Close(second), 0);
  EXPECT_EQ(process()->open_count, 1u);
  HWL_HANDLE pid = open_pid(ca, 0x44);
  const uint32_t slot = slot_of(pid);
  EXPECT_EQ(system()->pid[slot].ref_count, 1u);
  EXPECT_EQ(HwlCa_Close(ca), 0) << "the open count falls to 1";
  // Earlier output is dropped so that the text found next must come from the refused close.
  console_.clear();
  EXPECT_EQ(HwlCa_Close(ca), HWL_CA_ERROR_STILL_OPEN);
  EXPECT_TRUE(console_.contains("HwlCa_Close: Can not close, CA PID instances still open.\n")) << console_.text();
  EXPECT_EQ(process()->name, HWL_CA_NAME);
  // The refused close must not have harmed the instance: its filter still takes settings.
  ASSERT_EQ(HwlCa_EnablePidFilter(pid, 1), 0);
  ASSERT_EQ(HwlCa_ClosePidFilter(pid), 0);
  EXPECT_EQ(system()->pid[slot].name, kCaFree) << "the kernel's clean-up freed the slot";
  EXPECT_EQ(chip::ca::pid_entry(slot).word[0] >> 24, 1u) << "the entry keeps its last setting";
  uint32_t value = 0;
  CaDescramblerDescriptor d{};
  EXPECT_EQ(HwlCa_GetPidDescrambler(pid, &d), HWL_ERROR_NULL_POINTER) << "a closed handle has no owner";
  EXPECT_EQ(HwlCa_Close(ca), 0) << console_.text();
  EXPECT_EQ(process()->name, kCaFree);
  EXPECT_EQ(process()->pid_mutex, 0u);
  // These are the words Ca_Exit writes to the PID table, with no algorithm code in the cipher
  // words.
  EXPECT_TRUE(same(chip::ca::pid_entry(slot), {{0, 0x80000000u, 0x80000000u}})) << "the block is reset";
  EXPECT_EQ(Ca_GetCrc(ca, &value), HWL_ERROR_INVALID_HANDLE);
}

// Tries one refusal after another and compares the PID entry, or the count of loads, with its
// state before. It ends with a timed-out load and a setting that can be written but not read back.
TEST_F(Descrambler, RefusalsLeaveTheHardwareAsItWas) {
  HWL_HANDLE ca = open_ca();
  HWL_HANDLE cw = open_cw(ca, 1);
  HWL_HANDLE pid = open_pid(ca, 0x50);
  const uint32_t slot = slot_of(pid);
  ASSERT_EQ(HwlCa_SetPidFilter(pid, 0x100), 0);
  // Mode 2, type 3 with the opened control word as key A. It is the setting that the first refused
  // descrambler below collides with.
  const CaScramblerDescriptor scrambler3 = {2, 3, {cw, nullptr, nullptr}, 0};
  ASSERT_EQ(HwlCa_SetPidScrambler(pid, &scrambler3), 0);
  const chip::ca::Entry before = chip::ca::pid_entry(slot);

  CaProcessContext* p = process();
  // Each descriptor gives the mode first and the type second, so {2, 4} is mode 2, type 4. The
  // trace prints the type to tell the rows apart.
  const struct {
    CaDescramblerDescriptor d;
    int result;
  } descramblers[] = {
      {{2, 4, {cw, nullptr, nullptr}, nullptr, 1}, HWL_CA_ERROR},  // same algorithm as scrambler type 3
      {{2, 5, {}, nullptr, 0}, HWL_CA_ERROR_RANGE},                // pipe defaults only
      {{2, 6, {}, &p->m2[0], 0}, HWL_CA_ERROR_RANGE},              // M2 needs mode 3
      {{1, 3, {}, nullptr, 0}, HWL_CA_ERROR_RANGE},
      {{3, 6, {}, &p->cw[0], 0}, HWL_CA_ERROR_RANGE},  // not an M2 key
  };
  for (const auto& c : descramblers) {
    SCOPED_TRACE(c.d.type);
    EXPECT_EQ(HwlCa_SetPidDescrambler(pid, &c.d), c.result);
    EXPECT_TRUE(same(chip::ca::pid_entry(slot), before));
  }
  // One above 0x1FFF, the largest 13-bit PID.
  EXPECT_EQ(HwlCa_SetPidFilter(pid, 0x2000), HWL_CA_ERROR_RANGE);
  EXPECT_TRUE(same(chip::ca::pid_entry(slot), before));
  // The refused settings were taken back: the filter still works.
  ASSERT_EQ(HwlCa_EnablePidFilter(pid, 1), 0);
  EXPECT_EQ(chip::ca::pid_entry(slot).word[0], 0x100u | pipe_index_ << 13 | 1u << 24);
  EXPECT_EQ(chip::ca::pid_entry(slot).word[1], before.word[1]);

  // A 33rd name.
  std::vector<HWL_HANDLE> more;
  // With the filter already open these make 32, which fills the table; the next new name finds no
  // slot.
  for (uint32_t n = 0; n < 31; ++n) more.push_back(open_pid(ca, 0x200 + n));
  HWL_HANDLE none = &none;
  uint32_t exist = 0;
  EXPECT_EQ(HwlCa_OpenPidFilter(ca, pipe_, &none, 0x300, HWL_MODE_SHARED, &exist), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(none, nullptr);
  for (HWL_HANDLE h : more) EXPECT_EQ(HwlCa_ClosePidFilter(h), 0);

  // A key handle of the wrong kind reaches nothing.
  const uint32_t loads = chip::ca::cw_loads();
  // Key A is a PID handle. Its address lies outside the control-word array, so the lookup fails
  // before the table is written and the count of loads stays the same.
  const CaCwIvDescriptor wrong = {HWL_CA_PARITY_EVEN, HWL_CA_KEYS_TABLE, 2, 1, 2, {pid, nullptr, nullptr}};
  EXPECT_EQ(HwlCa_SetCWIV(cw, 1, &wrong), HWL_CA_ERROR);
  EXPECT_EQ(chip::ca::cw_loads(), loads);

  // A processed load the block never finishes: 99 reads, a yield after each.
  chip::ca::hold_busy(true);
  g_sleeps = 0;
  // The thread is noted before the sleeper is installed, because the sleeper compares against it
  // from its first call.
  g_counted = pthread_self();
  VyrCore_HostSetSleeper(count_sleep);
  // Key type 2 matters here: a type 1 load returns without polling and could not time out.
  const CaCwIvDescriptor type2 = {HWL_CA_PARITY_EVEN, HWL_CA_KEYS_TABLE, 2, 1, 2, {cw, nullptr, nullptr}};
  EXPECT_EQ(HwlCa_SetCWIV(cw, 1, &type2), HWL_CA_ERROR_TIMEOUT);
  VyrCore_HostSetSleeper(chiptest::no_sleep);
  // Normal sleeping and a responsive block are restored before the checks, so the rest of the test
  // is not slowed or blocked by them.
  chip::ca::hold_busy(false);
  EXPECT_EQ(g_sleeps, 99u);
  EXPECT_TRUE(console_.contains("Ca_SetCW: Timeout on CW descrambling operation.\n"));
  EXPECT_FALSE(chip::mce::held_off()) << "the engine goes on after the kernel's wait";

  // Type 6 is accepted but cannot be read back on this chip; the PID mutex
  // stays free.
  const CaScramblerDescriptor off = {1, 1, {}, 0};
  ASSERT_EQ(HwlCa_SetPidScrambler(pid, &off), 0);
  const CaDescramblerDescriptor m2 = {3, 6, {}, &p->m2[1], 0};
  ASSERT_EQ(HwlCa_SetPidDescrambler(pid, &m2), 0) << console_.text();
  // Type 6 is code 1, mode 3 is 2 in the bits from 4, and M2 key 1 sits at bit 8.
  EXPECT_EQ(chip::ca::pid_entry(slot).word[1], 1u | 2u << 4 | 1u << 8);
  CaDescramblerDescriptor back{};
  EXPECT_EQ(HwlCa_GetPidDescrambler(pid, &back), HWL_CA_ERROR_NO_HARDWARE);
  EXPECT_EQ(HwlCa_SetPidFilter(pid, 0x101), 0);

  EXPECT_EQ(HwlCa_ClosePidFilter(pid), 0);
  EXPECT_EQ(HwlCa_CloseCW(cw), 0);
  EXPECT_EQ(HwlCa_Close(ca), 0);
}

// Fills the kernel's reservations so that the last step of an open fails, for a PID filter and for
// a control word. The handle, the counts and the slot name must then be as if the open had not
// happened.
TEST_F(Descrambler, ARefusedReservationUndoesTheOpen) {
  HWL_HANDLE ca = open_ca();
  // The kernel keeps 96 reservations of the descrambler: take them all.
  for (uint32_t id = 1; id <= 96; ++id) ASSERT_EQ(VyrCore_HwResourceAlloc(0, HWL_CA, 0, id), 0);
  // Non-null beforehand, so that the null afterwards must come from the failed open.
  HWL_HANDLE h = &h;
  uint32_t exist = 7;
  EXPECT_EQ(HwlCa_OpenPidFilter(ca, pipe_, &h, 0x60, HWL_MODE_SHARED, &exist), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  h = &h;
  EXPECT_EQ(HwlCa_OpenCW(ca, &h, 2, HWL_MODE_SHARED, &exist), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  // Gives the reservations back before the checks, so the instance can be closed normally at the
  // end.
  for (uint32_t id = 1; id <= 96; ++id) ASSERT_EQ(VyrCore_HwResourceFree(0, HWL_CA, 0, id), 0);
  CaProcessContext* p = process();
  EXPECT_EQ(p->open_count, 1u) << "only the instance's own open";
  EXPECT_EQ(p->pid[0].ref_count, 0u);
  EXPECT_EQ(p->cw[0].ref_count, 0u);
  EXPECT_EQ(system()->pid[0].name, kCaFree);
  EXPECT_EQ(system()->cw[0].name, kCaFree);
  // So the instance closes at once.
  EXPECT_EQ(HwlCa_Close(ca), 0) << console_.text();
  EXPECT_EQ(p->name, kCaFree);
}

// A child process opens two control words and a PID filter and is then killed. The parent sees the
// shared system contexts before and after, and checks that the kernel's clean-up freed the slots
// without help from the child.
TEST_F(Descrambler, AProcessKilledHoldingSlotsHasThemFreed) {
  int up[2];
  ASSERT_EQ(pipe(up), 0);
  const pid_t child = vyrtest::start_child([&]() -> int {
    // The child starts with a copy of the parent's library state. These calls and the cleared
    // transport state drop it, so that the child opens the device as a process of its own.
    Os_HostForgetDevice();
    VyrCore_HostForgetCore();
    Hwl_HostForgetContexts();
    Tspf_Process() = {};
    HwlProcessContext* c = nullptr;
    HWL_HANDLE tspf = nullptr, pipe = nullptr, ca = nullptr, cw = nullptr, pid = nullptr;
    uint32_t exist = 0;
    int32_t slots[2] = {-1, -1};
    // The chain stops at the first failure and leaves the slots at -1, which the parent's
    // assertions then catch. cw is overwritten by the second open, so the reported control word is
    // slot 1.
    if (Hwl_Open(0, &c) == 0 && HwlTspf_Open(&tspf, c, 1, HWL_MODE_SHARED, &exist) == 0 &&
        HwlTspf_OpenPipe(tspf, &pipe, 1, HWL_MODE_SHARED, &exist) == 0 &&
        HwlCa_Open(&ca, c, HWL_CA_NAME, HWL_MODE_SHARED, &exist) == 0 &&
        HwlCa_OpenCW(ca, &cw, 3, HWL_MODE_SHARED, &exist) == 0 &&
        HwlCa_OpenCW(ca, &cw, 4, HWL_MODE_SHARED, &exist) == 0 &&
        HwlCa_OpenPidFilter(ca, pipe, &pid, 0x70, HWL_MODE_SHARED, &exist) == 0) {
      slots[0] = static_cast<int32_t>(static_cast<CaHandle*>(cw) - Ca_ProcessContext(c)->cw);
      slots[1] = static_cast<int32_t>(static_cast<CaHandle*>(pid) - Ca_ProcessContext(c)->pid);
    }
    if (write(up[1], slots, sizeof slots) != static_cast<ssize_t>(sizeof slots)) _exit(120);
    // Keeps the child alive with everything still open until the signal arrives.
    pause();
    _exit(0);
  });
  ASSERT_GE(child, 0);
  // Without closing its own write end the parent would wait forever in read() if the child died
  // before writing; this way it sees the end of the pipe.
  close(up[1]);
  int32_t slots[2] = {-1, -1};
  ASSERT_EQ(read(up[0], slots, sizeof slots), static_cast<ssize_t>(sizeof slots));
  close(up[0]);
  ASSERT_EQ(slots[0], 1);
  ASSERT_EQ(slots[1], 0);
  EXPECT_EQ(system()->cw[1].ref_count, 1u);
  EXPECT_EQ(system()->pid[0].ref_count, 1u);
  // The emergency lines are warnings; the level is raised before the kill,
  // since the host kernel's watcher may reap the child before this thread does.
  const uint32_t level = hwaccess_set_debug_level(4);
  // This signal cannot be caught, so no code of the child runs and whatever gets freed is freed by
  // the kernel side.
  kill(child, SIGKILL);
  vyrtest::wait_child(child);
  // Run explicitly, so the clean-up is complete by the time of the checks whether or not the
  // watcher got there first.
  hk_reap_dead_processes();
  hwaccess_set_debug_level(level);
  EXPECT_EQ(system()->cw[0].name, kCaFree);
  EXPECT_EQ(system()->cw[1].name, kCaFree);
  EXPECT_EQ(system()->pid[0].name, kCaFree);
  EXPECT_EQ(system()->pid[0].ref_count, 0u);
  EXPECT_TRUE(hk_log_contains("Emergency cleanup of CA CW control word 68776CD4 (index 01)"));
  EXPECT_TRUE(hk_log_contains("Emergency cleanup of CA PID 68776CF3 (index 00)"));
  // The kernel leaves both ciphers off with codes 3 and 4, unlike the plain 0x80000000 that
  // Ca_Exit leaves after an orderly close.
  EXPECT_TRUE(same(chip::ca::pid_entry(0), {{0, 0x80000003u, 0x80000004u}})) << "the kernel cleared the entry";
  // A new process (here this one) opens afresh.
  uint32_t exist = 7;
  HWL_HANDLE ca = open_ca(&exist);
  // The answer 0 means a fresh open: nothing of the killed process's instance is left to share.
  EXPECT_EQ(exist, 0u);
  HWL_HANDLE pid = open_pid(ca, 0x70);
  EXPECT_EQ(slot_of(pid), 0u);
  EXPECT_EQ(system()->pid[0].ref_count, 1u);
  EXPECT_EQ(HwlCa_ClosePidFilter(pid), 0);
  EXPECT_EQ(HwlCa_Close(ca), 0);
}

// Covers the block queries, the CRC, the pipes' default ciphers and the M2 keys. The cipher and
// key functions are called directly with chip 0, so they run without handle checks or locks.
TEST_F(Descrambler, BlockQueriesAndPipeDefaults) {
  HWL_HANDLE ca = open_ca();
  uint32_t a = 9, b = 9, c = 9, depth = 0, crc = 0;
  ASSERT_EQ(Ca_GetFifoDepth(ca, &depth), 0);
  EXPECT_EQ(depth, 16u);
  ASSERT_EQ(Ca_GetNumberOfBlocks(ca, 2, &a, &b, &c), 0);
  // Packs three one-digit counts into one number, here 2, 1 and 1, so that one comparison covers
  // them.
  EXPECT_EQ(a * 100 + b * 10 + c, 211u);
  ASSERT_EQ(Ca_GetNumberOfBlocks(ca, 3, &a, &b, &c), 0);
  EXPECT_EQ(a * 100 + b * 10 + c, 100u);
  for (uint32_t kind : {1u, 4u, 5u}) EXPECT_EQ(Ca_GetNumberOfBlocks(ca, kind, &a, &b, &c), HWL_CA_ERROR_NO_HARDWARE);
  EXPECT_EQ(Ca_GetNumberOfBlocks(ca, 6, &a, &b, &c), HWL_CA_ERROR_RANGE);
  chip::ca::set_crc(0x5A);
  ASSERT_EQ(Ca_GetCrc(ca, &crc), 0);
  EXPECT_EQ(crc, 0x5Au);
  ASSERT_EQ(Ca_ClearCrc(ca), 0);
  ASSERT_EQ(Ca_GetCrc(ca, &crc), 0);
  EXPECT_EQ(crc, 0u);

  // The defaults the open programmed, and one pipe's own.
  for (uint32_t p = 0; p < kCaPipes; ++p) {
    EXPECT_EQ(VyrCore_ReadReg32(0, CaPipeScramblerRegister(p)), 0x80000004u);
    EXPECT_EQ(VyrCore_ReadReg32(0, CaPipeDescramblerRegister(p)), 0x80000003u);
  }
  CaPipeCipher both{};
  both.pipe = 2;
  // Selects scrambler and descrambler together. Scrambler type 3 and descrambler type 4 share
  // algorithm code 3, and the refusal must leave both registers at their off words.
  both.select = 4 | 8;
  both.scrambler_type = 3;
  both.scrambler_mode = 2;
  both.descrambler_type = 4;
  both.descrambler_mode = 2;
  EXPECT_EQ(Ca_SetDefaultPipeCipher(0, 0, &both), HWL_CA_ERROR) << "one algorithm both ways";
  EXPECT_EQ(VyrCore_ReadReg32(0, CaPipeScramblerRegister(2)), 0x80000004u);
  EXPECT_EQ(VyrCore_ReadReg32(0, CaPipeDescramblerRegister(2)), 0x80000003u);
  CaPipeCipher set{};
  set.pipe = 2;
  // PID mask, flags and descrambler, but not the scrambler, whose register is merely read for the
  // comparison.
  set.select = 1 | 2 | 8;
  set.pid_mask = 0x1F00;
  set.flag_a = 1;
  set.descrambler_type = 5;
  set.descrambler_mode = 3;
  set.descrambler_key[0] = 7;
  set.descrambler_flag = 1;
  ASSERT_EQ(Ca_SetDefaultPipeCipher(0, 0, &set), 0);
  // Type 5 is code 2, mode 3 is 2 in the bits from 4, key 7 sits from bit 12 and the flag is bit
  // 30.
  EXPECT_EQ(VyrCore_ReadReg32(0, CaPipeDescramblerRegister(2)), 2u | 2u << 4 | 7u << 12 | 1u << 30);
  // Flag A of pipe 2 is bit 5 + 2 x 2 = 9; flag B was left at 0, so bit 8 stays clear.
  EXPECT_EQ(VyrCore_ReadReg32(0, CA_CONTROL), 1u << 9);
  CaPipeCipher back{};
  back.pipe = 2;
  // The mask and flags are not selected, yet they are checked below, because the read fills them
  // regardless.
  back.select = 4 | 8;
  ASSERT_EQ(Ca_GetDefaultPipeCipher(0, 0, &back), 0);
  EXPECT_EQ(back.pid_mask, 0x1F00u);
  EXPECT_EQ(back.flag_a * 10 + back.flag_b, 10u);
  EXPECT_EQ(back.descrambler_type, 5u);
  EXPECT_EQ(back.descrambler_mode, 3u);
  EXPECT_EQ(back.descrambler_key[0], 7u);
  EXPECT_EQ(back.descrambler_flag, 1u);
  // The scrambler was left off, which reads back as type 1 even though the register still holds
  // code 4.
  EXPECT_EQ(back.scrambler_type, 1u);

  // M2 keys: the last word is written first, index 2 writes nothing.
  CaM2KeyContext m2{};
  m2.index = 1;
  // A different value per word, 0xA0 to 0xA7, makes the reversed order visible: word 7 lands in
  // the first register and word 0 in the one at +28.
  for (uint32_t k = 0; k < 8; ++k) m2.key_word[k] = 0xA0 + k;
  ASSERT_EQ(Ca_SetM2Key(0, 0, &m2), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, CA_M2_KEY1), 0xA7u);
  EXPECT_EQ(VyrCore_ReadReg32(0, CA_M2_KEY1 + 28), 0xA0u);
  CaM2KeyContext read{};
  read.index = 1;
  ASSERT_EQ(Ca_GetM2Key(0, 0, &read), 0);
  EXPECT_EQ(read.key_word[3], 0xA3u);
  m2.index = 2;
  EXPECT_EQ(Ca_SetM2Key(0, 0, &m2), HWL_CA_ERROR);
  EXPECT_EQ(HwlCa_Close(ca), 0);
}

}  // namespace
}  // namespace tsppath
