// The DTT core on the host machine: registration, module ids, the handle
// cache, the module handler's rules, the debug flag and the one lock
// around every dispatch.
#include "tvapp/tuning/dtt_core.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/steps/step_journal.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_other.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

using dtttest::TuningMachine;

class Core : public TuningMachine {
 protected:
  // Opcode 12 of "other" (a register field read) through the core, by handle and index.
  static int32_t read_field(void* handle, uint32_t index, uint32_t* field = nullptr) {
    uint32_t v[4] = {0x1758, 0, 32, 0};
    const int32_t r = DTT_GetParameter(handle, kDttOtherId, index, 12, 4, v);
    if (field) *field = v[3];
    return r;
  }
};

TEST_F(Core, InitialiseRegistersTheModulesOnceInTheirOrder) {
  steps::clear();
  initialize();
  EXPECT_TRUE(printed("Init Tuning Modules \n"));
  // Every module is built: no init is an empty step.
  std::vector<steps::Entry> e(64);
  EXPECT_EQ(steps::entries(e.data(), e.size()), 0u);
  EXPECT_EQ(DTT_ChipContext(), context_) << "the process's context of chip 0";
  // A second start neither opens nor registers again.
  ASSERT_EQ(DTT_Initialize(), 0);
  EXPECT_EQ(count("Init Tuning Modules \n"), 2u);
  // A module that registered answers; an id no module took answers 10.
  uint32_t field = 0;
  chip::reg_poke(0x1758, 0xCAFE0001);
  EXPECT_EQ(read_field(nullptr, 0, &field), 0);
  EXPECT_EQ(field, 0xCAFE0001u);
  uint32_t v[2] = {};
  EXPECT_EQ(DTT_GetParameter(nullptr, 1, 0, 1, 0, v), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Component ( 1) \n"));
}

TEST_F(Core, ModuleIdsOutsideTheTableAnswerTwoAndAbsentModulesTen) {
  initialize();
  const struct {
    int32_t id;
    int32_t result;
    const char* text;
  } cases[] = {{30, kDttWrongModule, " Unknown ID \n"},
               {-1, kDttWrongModule, " Unknown ID \n"},
               {1000, kDttWrongModule, " Unknown ID \n"},
               {0, kDttNotSupported, " Not Supported Component ( 0) \n"},
               {4, kDttNotSupported, " Not Supported Component ( 4) \n"}};
  for (const auto& k : cases) {
    tap_->mark();
    uint32_t v[4] = {};
    EXPECT_EQ(DTT_GetParameter(nullptr, static_cast<uint32_t>(k.id), 0, 1, 1, v), k.result) << k.id;
    EXPECT_EQ(tap_->count(k.text), 1u) << k.id;
    EXPECT_EQ(DTT_SetParameter(nullptr, static_cast<uint32_t>(k.id), 0, 1, 1, v), 0) << "a set hides it";
  }
  DttModule stray{};
  EXPECT_EQ(DTT_RegisterModule(30, &stray), -1);
  EXPECT_TRUE(printed(" Invalid ID \n"));
  EXPECT_EQ(DTT_RegisterModule(-3, &stray), -1);
}

TEST_F(Core, WithoutTheChipNothingIsRegistered) {
  // A core that cannot open chip 0 registers no module and tries again later.
  bcm_NvmUmount();
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
  VyrCore_Terminate();
  Os_Initialize(0);
  VyrCore_HostForgetCore();
  machine_.reset();
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  machine_ = std::make_unique<vyrtest::TestMachine>(o);
  ASSERT_TRUE(machine_->ok());
  ASSERT_EQ(DTT_Initialize(), 0);
  EXPECT_TRUE(printed(" Can't get HWL_CHIP\n"));
  EXPECT_EQ(DTT_ChipContext(), nullptr);
  uint32_t v[4] = {};
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, 12, 4, v), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Component ( 29) \n"));
}

TEST_F(Core, HandlesAreCachedPerIndexAndAFourthIndexIsOpenedEveryTime) {
  initialize();
  DTT_ToggleDebugMsg(1);
  for (uint32_t index : {0u, 1u, 2u, 0u, 1u, 2u}) EXPECT_EQ(read_field(nullptr, index), 0);
  EXPECT_EQ(count("Open Other Handle: 0x10(16) \n"), 3u) << "three indexes, each opened once";
  EXPECT_EQ(count("Get Handle 0x10(16)\n"), 6u);
  EXPECT_TRUE(DTT_IsCachedHandle(kDttOtherId, reinterpret_cast<void*>(16)));
  tap_->mark();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(read_field(nullptr, 3), 0);
  EXPECT_EQ(tap_->count("Open Other Handle: 0x10(16) \n"), 4u) << "no slot left for index 3";

  // A caller's handle becomes the one of its index from then on.
  void* mine = reinterpret_cast<void*>(0x5150);
  EXPECT_FALSE(DTT_IsCachedHandle(kDttOtherId, mine));
  tap_->mark();
  EXPECT_EQ(read_field(mine, 1), 0);
  EXPECT_EQ(tap_->count("Get Handle"), 0u) << "a handed handle is used as it is";
  EXPECT_TRUE(DTT_IsCachedHandle(kDttOtherId, mine));
  EXPECT_EQ(read_field(nullptr, 1), 0);
  EXPECT_EQ(tap_->count("Get Handle 0x5150(20816)\n"), 1u);
  EXPECT_FALSE(DTT_IsCachedHandle(kDttAprId, mine)) << "cached for its own module only";
}

TEST_F(Core, TheDebugFlagTracesOnlyAtOne) {
  initialize();
  chip::reg_poke(0x1758, 0x12345678);
  for (int32_t flag : {0, 2, 1}) {
    DTT_ToggleDebugMsg(flag);
    EXPECT_EQ(DTT_DebugFlag(), flag);
    tap_->mark();
    uint32_t field = 0;
    EXPECT_EQ(read_field(nullptr, 0, &field), 0);
    EXPECT_EQ(field, 0x12345678u);
    const bool traced = flag == 1;
    EXPECT_EQ(tap_->count(" Handle: 0, Module: 29, Opcode = 12 \n"), traced ? 1u : 0u) << flag;
    EXPECT_EQ(tap_->count(" Demux: 29 -> 12 0\n"), traced ? 1u : 0u) << flag;
    EXPECT_EQ(tap_->count(">>> read back from 0x1758 : 0x12345678\n"), traced ? 1u : 0u) << flag;
    EXPECT_EQ(tap_->count(" Number of Return Para: 4 \n 0: 5976\n 1: 0\n 2: 32\n 3: 305419896\n"), traced ? 1u : 0u)
        << flag;
    EXPECT_EQ(DTT_DebugPrint("x"), traced ? 0 : 1);
  }
  // A set traces its values before the dispatch.
  tap_->mark();
  const uint32_t v[4] = {0x1758, 0, 4, 9};
  EXPECT_EQ(DTT_SetParameter(nullptr, kDttOtherId, 0, 13, 4, v), 0);
  EXPECT_EQ(tap_->count(" Number of Para: 4 \n 0: 5976\n 1: 0\n 2: 4\n 3: 9\n"), 1u);
  EXPECT_STREQ(DTT_GetVersion(), "V2.21 190485 12042007");
}

TEST_F(Core, TheHandlerRefusesOtherModulesOpcodesBeyondItsTableAndEmptyEntries) {
  initialize();
  DTT_ToggleDebugMsg(1);
  uint32_t v[8] = {};
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, 26, 1, v), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode for OTHER module \n"));
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, -1, 1, v), kDttNotSupported);
  for (uint32_t empty : {0u, 16u, 19u}) {
    tap_->mark();
    EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, empty, 1, v), kDttNotSupported);
    EXPECT_EQ(tap_->count(" Not Supported Opcode (" + std::to_string(empty) + ") \n"), 1u);
  }
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, 25, 1, v), 0) << "the last entry of the table";
  DttParamRequest r{reinterpret_cast<void*>(16), kDttAprId, 0, kDttGet, 12, 4, reinterpret_cast<int32_t*>(v)};
  EXPECT_EQ(DttOther_Handler(&r), kDttWrongModule);
  EXPECT_TRUE(printed(" Wrong Command for OTHER module \n"));
  // The texts of "other" are traces: silent with the flag off.
  DTT_ToggleDebugMsg(0);
  tap_->mark();
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttOtherId, 0, 26, 1, v), kDttNotSupported);
  EXPECT_EQ(tap_->count("Not Supported"), 0u);
}

// A module of the test's own under an unused id: its handler counts the
// calls inside it and holds the first until the test lets it go.
std::atomic<int> g_inside{0};
std::atomic<int> g_most{0};
std::mutex g_gate_lock;
std::condition_variable g_gate;
bool g_open_gate = false;
DttHandleSlot g_probe_slots[kDttSlotCount];

int32_t probe_handler(DttParamRequest*) {
  const int now = ++g_inside;
  if (now > g_most) g_most = now;
  {
    std::unique_lock<std::mutex> hold(g_gate_lock);
    g_gate.wait(hold, [] { return g_open_gate; });
  }
  --g_inside;
  return 0;
}
int32_t probe_open(HWL_HANDLE* h, HwlProcessContext*, int32_t) {
  *h = reinterpret_cast<HWL_HANDLE>(1);
  return 0;
}

TEST_F(Core, DispatchesFromTwoThreadsNeverOverlap) {
  initialize();
  static DttModule probe = {1, "probe", kDttSlotCount, g_probe_slots, probe_handler, probe_open, nullptr};
  DTT_ResetModule(&probe, nullptr, 0);
  ASSERT_EQ(DTT_RegisterModule(1, &probe), 0);
  // Board control's thread and the server's thread call at once.
  std::thread board([] { DTT_SetParameter(nullptr, 1, 0, 0, 0, nullptr); });
  ASSERT_TRUE(vyrtest::wait_until([] { return g_inside.load() == 1; }, "the first call inside the module"));
  std::atomic<bool> second_done{false};
  std::atomic<pid_t> second{0};
  std::thread server([&] {
    second = bcmtest::gettid_now();
    uint32_t v[1] = {};
    DTT_GetParameter(nullptr, 1, 0, 0, 1, v);
    second_done = true;
  });
  // The second call waits (at the core's lock, or in the handler had it
  // got in) while the first runs.
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        long call = 0;
        unsigned long arg0 = 0;
        return second.load() != 0 && bcmtest::blocked_in(second, &call, &arg0) && call == bcmtest::kSysFutex;
      },
      "the second call waiting at the lock"));
  EXPECT_FALSE(second_done.load());
  {
    std::lock_guard<std::mutex> hold(g_gate_lock);
    g_open_gate = true;
  }
  g_gate.notify_all();
  board.join();
  server.join();
  EXPECT_TRUE(second_done.load());
  EXPECT_EQ(g_most.load(), 1) << "one dispatch at a time";
}

}  // namespace
