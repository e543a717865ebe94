// The system time clock on the host board: opens and their refusals,
// recovery modes and the hardware loops, clock sources and trims,
// connections to displays and the audio processor, events, power, and a
// clock that follows the PCRs of a real stream through the PCR filter.
#include "tvapp/chiplib/transport/stc/hwl_stc.h"

#include <cmath>
#include <vector>

#include "platform/chip/models/transport/tps_model.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/transport/stc/stc_internal.h"
#include "tvapp/chiplib/transport/tspf/tsp_path_testing.h"

// The display's two entries a clock calls, for stand-in display handles:
// the handle's first word is its display index (3 refuses it).
VYR_STANDIN(int, Disp_GetDisplayIndex, (HWL_HANDLE display, uint32_t* index)) {
  const uint32_t d = *static_cast<uint32_t*>(display);
  if (d != 1 && d != 2) return HWL_ERROR_INVALID_HANDLE;
  *index = d;
  return 0;
}
VYR_STANDIN(int, HwlDisp_SetStc, (HWL_HANDLE display, uint32_t stc, uint32_t group)) {
  return steps::step("HwlDisp_SetStc", display, stc, group);
}
// The XCLK as the chip answers it, or 0 when a test says it cannot be read.
namespace {
bool g_no_xclk = false;
}
VYR_STANDIN(uint32_t, VyrCore_GetXClk, ()) { return g_no_xclk ? 0 : VYR_REAL(VyrCore_GetXClk)(); }
// The report subscriptions made on their way to the firmware's collection,
// so that a test can hand a clock-pull report to the clock's own callback.
namespace {
struct Subscription {
  HwlCollectCallback callback;
  void* user;
};
std::vector<Subscription> g_subscriptions;
}  // namespace
VYR_STANDIN(int, FwHki_CollectEnable,
            (HwlProcessContext* context, uint32_t word, uint32_t mask, HwlCollectCallback callback, void* user_data)) {
  g_subscriptions.push_back({callback, user_data});
  return VYR_REAL(FwHki_CollectEnable)(context, word, mask, callback, user_data);
}

namespace tsppath {
namespace {

class Stc : public PathBoard {
 protected:
  void SetUp() override {
    g_no_xclk = false;
    PathBoard::SetUp();
  }
  void TearDown() override {
    g_no_xclk = false;
    PathBoard::TearDown();
  }
  HWL_HANDLE open(uint32_t name, uint32_t mode = HWL_MODE_SHARED) {
    HWL_HANDLE h = nullptr;
    uint32_t exist = 9;
    EXPECT_EQ(HwlStc_Open(&h, context_, name, mode, &exist), 0) << name;
    return h;
  }
  StcShared* shared(uint32_t name) { return Stc_SharedOf(context_, name); }
  static uint32_t nominal() {
    return static_cast<uint32_t>(27000000.0 / static_cast<double>(VYR_REAL(VyrCore_GetXClk)()) * 67108864.0);
  }
  static uint32_t reg(uint32_t r) { return chip::reg_peek(r); }
};

TEST_F(Stc, OpensAndTheirRefusals) {
  struct Case {
    uint32_t name;
    int result;
  };
  HWL_HANDLE h = nullptr;
  uint32_t exist = 0;
  for (const Case& c : {Case{0, 8}, Case{13, 8}, Case{3, 21}, Case{12, 21}}) {
    EXPECT_EQ(HwlStc_Open(&h, context_, c.name, HWL_MODE_SHARED, &exist), c.result) << c.name;
  }
  EXPECT_EQ(HwlStc_Open(&h, nullptr, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_INVALID_HANDLE);
  // The first open initialises the unit: clock source 6 on the XCLK's increment.
  ASSERT_EQ(HwlStc_Open(&h, context_, 1, HWL_MODE_SHARED, &exist), 0);
  EXPECT_EQ(exist, 0u);
  EXPECT_EQ(reg(0x70B8) >> 2 & 7u, 6u);
  EXPECT_EQ(reg(0x70B8) >> 5 & 3u, 1u);
  EXPECT_EQ(reg(0x70D8), nominal());
  EXPECT_EQ(shared(1)->increment, nominal());
  HWL_HANDLE again = nullptr;
  ASSERT_EQ(HwlStc_Open(&again, context_, 1, HWL_MODE_SHARED, &exist), 0);
  EXPECT_EQ(exist, 1u);
  EXPECT_EQ(again, h);
  EXPECT_EQ(shared(1)->count, 2u);
  HWL_HANDLE excl = open(2, HWL_MODE_EXCLUSIVE), none = &exist;
  EXPECT_EQ(HwlStc_Open(&none, context_, 2, HWL_MODE_SHARED, &exist), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(HwlStc_Close(excl), 0);
  EXPECT_EQ(HwlStc_Close(again), 0);
  EXPECT_EQ(HwlStc_Close(h), 0);
  EXPECT_EQ(shared(1)->owner, 0u) << "the kernel's clean-up closed the record";
  EXPECT_EQ(HwlStc_Close(h), HWL_ERROR_INVALID_HANDLE);

  // A refused reservation (every client slot of the kind taken) undoes the
  // open: no handle, the record closed.
  for (uint32_t id = 0; id < 32; ++id) ASSERT_EQ(VyrCore_HwResourceAlloc(0, HWL_STC, 0, 100 + id), 0);
  h = &exist;
  EXPECT_EQ(HwlStc_Open(&h, context_, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(shared(1)->owner, 0u);
  EXPECT_EQ(shared(1)->count, 0u);
  EXPECT_EQ(Stc_ProcessOf(context_)->opens, 0u);
  EXPECT_EQ(Stc_ProcessOf(context_)->handle[0].count, 0u);
  ASSERT_EQ(VyrCore_HwResourceFree(0, HWL_STC, 0, 100), 0);
  h = open(1);
  EXPECT_EQ(shared(1)->count, 1u);
  EXPECT_EQ(HwlStc_Close(h), 0);
  for (uint32_t id = 1; id < 32; ++id) VyrCore_HwResourceFree(0, HWL_STC, 0, 100 + id);

  // An XCLK that reads 0 gives no increment: the open is refused, nothing divides by it.
  g_no_xclk = true;
  EXPECT_EQ(HwlStc_Open(&h, context_, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(shared(1)->owner, 0u);
}

TEST_F(Stc, RecoveryModesTakeTheHardwareLoops) {
  HWL_HANDLE one = open(1), two = open(2), eleven = open(11);
  EXPECT_EQ(HwlStc_SetRecoveryMode(one, 5), HWL_STC_ERROR_RECOVERY_MODE);
  EXPECT_EQ(HwlStc_SetRecoveryMode(eleven, 4), HWL_STC_ERROR_WRONG_UNIT);
  ASSERT_EQ(HwlStc_SetRecoveryMode(one, 4), 0);
  EXPECT_EQ(Stc_LoopUnits(context_)[0], 1u) << "unit 1 drives the primary loop";
  EXPECT_EQ(reg(0x7100) & 3u, 0u);
  EXPECT_EQ(reg(0x70E8), 0x01010101u);
  EXPECT_EQ(reg(0x70F0), 0x05040302u) << "coefficient set A: source 6";
  EXPECT_EQ(reg(0x70B8) >> 5 & 3u, 2u);
  EXPECT_EQ(HwlStc_SetRecoveryMode(two, 4), 20) << "name 2 is unit 1 too";
  uint32_t mode = 9;
  EXPECT_EQ(HwlStc_GetRecoveryMode(two, &mode), 0);
  EXPECT_EQ(mode, 0u);
  ASSERT_EQ(HwlStc_SetRecoveryMode(one, 3), 0);
  EXPECT_EQ(Stc_LoopUnits(context_)[0], 0u) << "another mode gives the loop up";
  EXPECT_EQ(reg(0x70B8) >> 5 & 3u, 1u);
  EXPECT_EQ(HwlStc_GetRecoveryMode(one, &mode), 0);
  EXPECT_EQ(mode, 3u);
  for (HWL_HANDLE h : {one, two, eleven}) EXPECT_EQ(HwlStc_Close(h), 0);
}

TEST_F(Stc, ClockSourcesAndTrims) {
  HWL_HANDLE one = open(1), eleven = open(11);
  const uint32_t n = nominal();
  struct Source {
    HWL_HANDLE h;
    uint32_t source;
    int result;
  };
  const uint32_t control = reg(0x70B8);
  for (const Source& c : {Source{one, 1, HWL_STC_ERROR_CLOCK_SOURCE}, Source{one, 7, HWL_STC_ERROR_CLOCK_SOURCE},
                          Source{one, 0, 0}, Source{eleven, 3, 21}, Source{eleven, 1, HWL_STC_ERROR_CLOCK_SOURCE}}) {
    EXPECT_EQ(HwlStc_SetClkSource(c.h, c.source), c.result) << c.source;
  }
  EXPECT_EQ(reg(0x70B8), control) << "source 0 on unit 1 writes nothing";
  uint32_t source = 0;
  chip::reg_poke(kStcAudioClockStatus, 0);  // no audio clock selection to follow
  ASSERT_EQ(HwlStc_SetClkSource(eleven, 2), 0);
  EXPECT_EQ(HwlStc_GetClkSource(eleven, &source), 0);
  EXPECT_EQ(source, 2u);
  // Trims in ppm: source 6 steps the XCLK's increment by 10.92 per ppm.
  struct Trim {
    uint32_t source;
    int32_t ppm;
    int result;
    uint32_t increment;
    int32_t applied;
  };
  constexpr int32_t kDown120 = 11 + 12 + 16 + 29 + 63 + 88 + 126 + 166 + 206 + 262 + 342 + 471;
  for (const Trim& t : {Trim{6, -5, 0, n - 54, -5}, Trim{6, 20, 0, n + 218, 20}, Trim{2, 15, 0, 0x90A + 15, 15},
                        Trim{2, 45, 0, 0x90A + 42 + 6, 45}, Trim{2, -150, 0, 0x90Au - kDown120, -120},
                        Trim{2, 201, HWL_ERROR_BAD_PARAMETER, 0, 0}}) {
    ASSERT_EQ(HwlStc_SetClkSource(one, t.source), 0);
    int32_t applied = 999;
    EXPECT_EQ(HwlStc_SetClockAdjust(one, t.ppm, &applied), t.result) << t.ppm;
    if (t.result != 0) continue;
    EXPECT_EQ(reg(0x70D8), t.increment) << t.source << " " << t.ppm;
    EXPECT_EQ(applied, t.applied) << t.ppm;
  }
  ASSERT_EQ(HwlStc_SetRecoveryMode(one, 3), 0);
  int32_t applied = 0;
  EXPECT_EQ(HwlStc_SetClockAdjust(one, 10, &applied), HWL_STC_ERROR_WRONG_UNIT) << "recovery mode 3";
  // An XCLK that reads 0: source 6 is refused and the increment stays.
  ASSERT_EQ(HwlStc_SetRecoveryMode(one, 0), 0);
  const uint32_t before = reg(0x70D8);
  g_no_xclk = true;
  EXPECT_EQ(HwlStc_SetClkSource(one, 6), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(reg(0x70D8), before);
  g_no_xclk = false;
  EXPECT_EQ(HwlStc_Close(one), 0);
  EXPECT_EQ(HwlStc_Close(eleven), 0);
}

TEST_F(Stc, DisplaysAndTheAudioProcessorConnectOnceAndCloseWaitsForThem) {
  HWL_HANDLE one = open(1), two = open(2), eleven = open(11);
  uint32_t display1 = 1, display_bad = 3;
  chip::reg_poke(0x711C, 0x0F008000);  // a unit field in bits 24-27, base bit 0 set
  chip::reg_poke(0x7110, 0x12345678);
  ASSERT_EQ(HwlStc_Connect(one, HWL_DISP, &display1), 0);
  steps::Entry e;
  ASSERT_TRUE(steps::last("HwlDisp_SetStc", &e));
  EXPECT_EQ(e.words[1], 0u);
  EXPECT_EQ(e.words[2], 0u);
  EXPECT_EQ(reg(0x711C) >> 24 & 3u, 0u) << "unit 1 in the field the capture readout follows";
  EXPECT_EQ(reg(0x711C) >> 26 & 3u, 3u) << "bits 26-27 are left alone";
  HwlStcTime t{};
  ASSERT_EQ(HwlStc_GetTime(one, 3, &t), 0);
  EXPECT_EQ(t.base_low, 0x2468ACF1u);
  EXPECT_EQ(t.base_high, 0u);
  EXPECT_EQ(HwlStc_GetTime(eleven, 3, &t), HWL_STC_ERROR_WRONG_UNIT);
  EXPECT_EQ(HwlStc_GetTime(one, 4, &t), HWL_STC_ERROR_READOUT_TYPE);
  EXPECT_EQ(HwlStc_Connect(two, HWL_DISP, &display1), 23) << "another clock drives the display";
  EXPECT_EQ(HwlStc_Connect(two, HWL_DISP, &display_bad), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlStc_Disconnect(two, HWL_DISP, &display1), 15);
  EXPECT_EQ(HwlStc_Connect(eleven, HWL_DISP, &display1), 2);
  EXPECT_EQ(HwlStc_Disconnect(one, HWL_VDC, &display1), 0);
  EXPECT_EQ(HwlStc_Close(one), 16) << "a display is still connected";
  EXPECT_EQ(shared(1)->count, 1u);
  ASSERT_EQ(HwlStc_Disconnect(one, HWL_DISP, &display1), 0);
  EXPECT_EQ(shared(1)->flags, 0u);
  // The audio processor named 1 follows unit 5.
  const uint32_t ap_name = 1;
  uint32_t ap = 0;
  steps::output("Ap_GetInstanceName", 1, &ap_name, sizeof ap_name);
  ASSERT_EQ(HwlStc_Connect(eleven, HWL_AP, &ap), 0);
  EXPECT_EQ(shared(11)->flags, 0x100u);
  steps::output("Ap_GetInstanceName", 1, &ap_name, sizeof ap_name);
  EXPECT_EQ(HwlStc_Connect(eleven, HWL_AP, &ap), 23);
  steps::output("Ap_GetInstanceName", 1, &ap_name, sizeof ap_name);
  EXPECT_EQ(HwlStc_Disconnect(eleven, HWL_AP, &ap), 0);
  EXPECT_EQ(HwlStc_Connect(one, 12, &ap), 2);
  for (HWL_HANDLE h : {one, two, eleven}) EXPECT_EQ(HwlStc_Close(h), 0);
}

// The two callback forms as the clock calls them: plain (the handle, the
// events, the user value, the status bits), extended (the user value, the
// events, the second user value, the status bits).
namespace {
struct CallbackArgs {
  void* first;
  uint32_t events, user, status;
};
std::vector<CallbackArgs> g_calls;
}  // namespace

TEST_F(Stc, TheExtendedCallbackGetsTheUserValueFirstAndTheSecondAfterTheEvents) {
  HWL_HANDLE eleven = open(11);
  auto callback = [](void* first, uint32_t events, uint32_t user, uint32_t status) {
    g_calls.push_back({first, events, user, status});
  };
  // Delivers a clock-pull report (none above or below the limit) to the
  // subscription the clock made for its handle.
  const auto report = [&] {
    HwlCollectCallback pull = nullptr;
    for (const Subscription& s : g_subscriptions) {
      if (s.user == eleven) pull = s.callback;
    }
    ASSERT_NE(pull, nullptr);
    uint32_t payload[4] = {};
    pull(eleven, 0, payload);
  };
  struct Case {
    const char* form;
    uint32_t user, user2;
    bool extended;
  };
  for (const Case& c : {Case{"plain", 7, 0, false}, Case{"extended", 7, 8, true}, Case{"extended", 9, 0, true}}) {
    SCOPED_TRACE(c.form);
    g_subscriptions.clear();
    g_calls.clear();
    ASSERT_EQ(c.extended ? HwlStc_InstallCallbackEx(eleven, 16, callback, c.user, c.user2)
                         : HwlStc_InstallCallback(eleven, 16, callback, c.user),
              0);
    report();
    ASSERT_EQ(g_calls.size(), 1u);
    const CallbackArgs& a = g_calls[0];
    EXPECT_EQ(a.first, c.extended ? reinterpret_cast<void*>(uintptr_t{c.user}) : eleven);
    EXPECT_EQ(a.events, 16u);
    EXPECT_EQ(a.user, c.extended ? c.user2 : c.user);
    EXPECT_EQ(a.status, 0u);
    ASSERT_EQ(HwlStc_InstallCallback(eleven, 16, nullptr, 0), 0);
  }
  g_subscriptions.clear();
  g_calls.clear();
  EXPECT_EQ(HwlStc_Close(eleven), 0);
}

TEST_F(Stc, EventsComparesAndPower) {
  HWL_HANDLE one = open(1), eleven = open(11);
  auto callback = [](void*, uint32_t, uint32_t, uint32_t) {};
  EXPECT_EQ(HwlStc_InstallCallback(one, 1, callback, 7), 0);
  EXPECT_EQ(HwlStc_InstallCallback(one, 1, callback, 7), 23);
  EXPECT_EQ(HwlStc_InstallCallback(one, 2, callback, 7), 0);
  EXPECT_EQ(Stc_ProcessOf(context_)->handle[0].events, 3u);
  EXPECT_EQ(HwlStc_InstallCallback(one, 32, callback, 7), HWL_STC_ERROR_NO_EVENT_SOURCE);
  EXPECT_EQ(HwlStc_InstallCallback(eleven, 1, callback, 7), HWL_STC_ERROR_WRONG_UNIT);
  EXPECT_EQ(HwlStc_InstallCallbackEx(eleven, 16, callback, 7, 8), 0) << "the clock-pull report";
  EXPECT_EQ(HwlStc_InstallCallback(one, 3, nullptr, 0), 0);
  EXPECT_EQ(Stc_ProcessOf(context_)->handle[0].events, 0u);
  EXPECT_EQ(HwlStc_InstallCallback(eleven, 16, nullptr, 0), 0);
  const uint32_t b0 = reg(0x7158);
  EXPECT_EQ(HwlStc_SetCompare(one, 0, 5, 0, 1000, 0, 3), HWL_STC_ERROR_COMPARE_MODE);
  EXPECT_EQ(reg(0x7158), b0) << "a refused mode writes nothing";
  EXPECT_EQ(HwlStc_LoadStc(eleven, 0, 1000, 0), HWL_STC_ERROR_WRONG_UNIT);
  ASSERT_EQ(HwlStc_LoadStc(one, 0, 0x12345679, 1), 0);
  EXPECT_EQ(reg(0x70C8), 0x891A2B3Cu);
  EXPECT_EQ(reg(0x70B8) >> 15 & 1u, 1u);
  // Power: a resume while powered down answers 29; power back, it resumes.
  ASSERT_EQ(HwlStc_Stop(one), 0);
  uint32_t stopped = 0;
  EXPECT_EQ(HwlStc_IsStopped(one, &stopped), 0);
  EXPECT_EQ(stopped, 1u);
  EXPECT_EQ(Stc_PMNotifier(one, 1), 0);
  EXPECT_EQ(HwlStc_Resume(one), 29);
  EXPECT_EQ(Stc_PMNotifier(one, 2), 0);
  EXPECT_EQ(HwlStc_Resume(one), 0);
  EXPECT_EQ(reg(0x70B8) >> 14 & 1u, 0u);
  EXPECT_EQ(Stc_PMNotifier(one, 3), 2);
  EXPECT_EQ(Stc_ClearPcrInput(1, context_), 15) << "not bound";
  EXPECT_EQ(Stc_SetPcrInput(1, context_, 4, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlStc_Close(one), 0);
  EXPECT_EQ(HwlStc_Close(eleven), 0);
}

// The demultiplexer's PCR filter on the video PID shares the video slot;
// the clock, loaded at the first PCR after the binding, then reads within
// 1 ms of each PCR of the stream after its packet.
TEST_F(Stc, ThePcrFilterSharesTheVideoSlotAndTheClockFollowsThePcrs) {
  const goldens::PesLines golden = goldens::pes_lines(data_path("atsc-av-psip.pes.tsv"));
  ASSERT_GT(golden.pcrs.size(), 40u);
  HWL_HANDLE stc = open(1);
  ASSERT_EQ(HwlStc_SetPrimary(stc), 0);
  HWL_HANDLE video = fifo(5, 512 * 1024, HWL_AP_PRIMARY);
  HWL_HANDLE vf = open_filter(), pcr = open_filter();
  ASSERT_EQ(HwlTspf_ConnectEx(vf, HWL_SI, video, 1), 0);
  ASSERT_EQ(HwlSi_Start(video), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(vf, 0x31, 0), 0);
  ASSERT_EQ(HwlTspf_SetPCRPIDFilter(pcr, 0x31, stc), 0);
  const uint32_t video_slot = Tspf_PidAbsoluteSlot(filter(vf));
  EXPECT_EQ(reg(0x70A8) & 0xFFu, 0x80u | video_slot) << "0x70A8 names the video slot, extraction on";
  EXPECT_EQ(filter(vf)->bPCRPid, 1u);
  EXPECT_EQ(filter(vf)->stc_name, 1);
  EXPECT_EQ(reg(filter(pcr)->pid_register) >> 31, 0u) << "the PCR filter itself does not run";
  EXPECT_EQ(Stc_IsClockSourceSelected(1, 0, 0), 1);

  ASSERT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, data_path("atsc-av-psip.ts").c_str()));
  int checked = 0;
  for (const goldens::PesLines::Pcr& p : golden.pcrs) {
    const uint64_t due = chip::tsp_packet::due_ns(chip::tsp_packet::kPortB, p.packet);
    ASSERT_NE(due, UINT64_MAX);
    if (due > pc::now_ns()) pc::advance(due - pc::now_ns());
    ASSERT_GT(chip::tsp_packet::packets_played(chip::tsp_packet::kPortB), p.packet);
    HwlStcTime t{};
    ASSERT_EQ(HwlStc_GetTime(stc, 0, &t), 0);
    const int64_t now = static_cast<int64_t>((uint64_t{t.base_high} << 32 | t.base_low) * 300 + t.extension);
    EXPECT_LT(std::llabs(now - static_cast<int64_t>(p.value)), 27000) << "PCR at packet " << p.packet;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(golden.pcrs.size()));

  // A filter then set on the same PID takes the STC input; its stop hands it back.
  HWL_HANDLE third = open_filter();
  ASSERT_EQ(HwlTspf_SetPIDFilter(third, 0x31, 0), 0);
  const uint32_t third_slot = Tspf_PidAbsoluteSlot(filter(third));
  EXPECT_EQ(reg(0x70A8) & 0xFFu, 0x80u | third_slot);
  EXPECT_EQ(filter(third)->bPCRPid, 1u);
  EXPECT_EQ(filter(vf)->bPCRPid, 0u);
  EXPECT_EQ(reg(filter(vf)->pid_register) >> 31, 0u) << "the old slot stopped";
  ASSERT_EQ(HwlTspf_StopPIDFilter(third), 0);
  EXPECT_EQ(reg(0x70A8) & 0xFFu, 0x80u | video_slot) << "handed back";
  EXPECT_EQ(filter(vf)->bPCRPid, 1u);
  EXPECT_EQ(reg(filter(vf)->pid_register), 0x80000031u) << "the video slot runs its PID again";
  EXPECT_EQ(filter(third)->bPCRPid, 0u);
  ASSERT_EQ(HwlTspf_StopPCRPIDFilter(pcr), 0);
  EXPECT_EQ(reg(0x70A8) & 0x80u, 0u) << "the clock unbound";

  // A PCR PID that no running filter passes: the given filter runs it, without PUSI_EN.
  ASSERT_EQ(HwlTspf_SetPCRPIDFilter(pcr, 0x40, stc), 0);
  EXPECT_EQ(reg(filter(pcr)->pid_register), 0x80000040u);
  EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(pcr)), 0) >> 31, 0u);
  EXPECT_EQ(reg(0x70A8) & 0xFFu, 0x80u | Tspf_PidAbsoluteSlot(filter(pcr)));
  // A filter made the PCR filter of the PID it passes itself stops for good.
  ASSERT_EQ(HwlTspf_StopPCRPIDFilter(pcr), 0);
  ASSERT_EQ(HwlTspf_SetPCRPIDFilter(vf, 0x31, stc), 0);
  EXPECT_EQ(filter(vf)->pPCRPID, nullptr);
  ASSERT_EQ(HwlTspf_StopPIDFilter(vf), 0);
  EXPECT_EQ(reg(filter(vf)->pid_register) >> 31, 0u);
  EXPECT_EQ(reg(0x70A8) & 0x80u, 0u);
  EXPECT_EQ(HwlStc_Close(stc), 0);
}

}  // namespace
}  // namespace tsppath
