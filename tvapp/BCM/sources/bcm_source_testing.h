// Test support of board control's front-end control and source manager: a
// host machine on the manual clock with chip 0 open in this process (board
// control's chip context), the real front end on the chip model's
// demodulator, the real analogue decoders and capture. A pump moves the
// manual clock at a steady pace (2 ms every 100 us) and the chip library's
// sleeps last until the manual clock has moved by their length (looking at
// it every 100 us, so that a thread deleted in its sleep ends there): every
// thread's pauses and time-outs keep their proportions, only faster. Board
// lines land on a tap.
//
// The demodulator's carrier-offset and AGC words are scripted through its
// registers: the offset follows the frequency the front end was last told
// to acquire (a table of frequency -> offset in Hz, kept whole by a clock
// listener so that every read after a settle pause sees the offset of the
// frequency then tuned).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/board/board_testing.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/source_location.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace srctest {

// The demodulator's registers behind the scripted words.
inline constexpr uint32_t kRegCarrierLoop = 0xF201;  // 24 bits: the offset word (minus 2^24)
inline constexpr uint32_t kRegTimingLoop = 0xF204;   // 14 bits signed: the fine offset word
inline constexpr uint32_t kRegAgcPower = 0xF0B6;     // 16 bits signed: half-dBm steps

inline void poke_be(uint32_t address, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i)
    chip::demod::poke(address + i, static_cast<uint8_t>(value >> (8 * (bytes - 1 - i))));
}

// The offset that the front end's three offset words give, as board control
// computes it.
inline int32_t offset_of(uint32_t a_reg, uint32_t d_reg, double b, double c) {
  const double a = static_cast<double>(static_cast<int32_t>(a_reg) - (1 << 24));
  const double d = static_cast<double>((static_cast<int32_t>(d_reg << 18)) >> 18);
  return static_cast<int32_t>(a * b / 16777216.0 + c + d * (b * 0.25) / 65536.0);
}

struct OffsetRegs {
  uint32_t a_reg = 0;
  uint32_t d_reg = 0;
  int32_t hz = 0;  // the offset they give
};

// Register values whose offset is nearest to `hz` for the sampling words
// b, c. The words reach only offsets about 3.2 Hz apart (the fine word moves
// by whole steps of the coarse one), so a scripted offset lies within 2 Hz
// of the one asked for, exactly when the phase allows.
inline OffsetRegs regs_for(int32_t hz, double b, double c) {
  const double a = (static_cast<double>(hz) - c) * 16777216.0 / b;
  OffsetRegs best;
  bool have = false;
  for (int64_t guess = static_cast<int64_t>(std::floor(a)) - 2; guess <= static_cast<int64_t>(std::ceil(a)) + 2;
       ++guess) {
    const int64_t v = guess + (1 << 24);
    if (v < 0 || v >= (1 << 24)) continue;
    const int32_t got = offset_of(static_cast<uint32_t>(v), 0, b, c);
    if (!have || std::abs(got - hz) < std::abs(best.hz - hz)) best = {static_cast<uint32_t>(v), 0, got}, have = true;
  }
  return best;
}

class SourceBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    o.tspf_microcode = tspf_microcode_;
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    // The chip library's sleeps are the board clock's: an advance stops at
    // their ends and lets the sleeper run on first.
    VyrCore_HostSetSleeper(board::sleep_piece_us);
    pump_running_ = true;
    pump_ = std::thread([this] {
      while (pump_running_.load()) {
        board::settle();
        pc::advance(pump_step_ns_.load());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    ASSERT_EQ(Hwl_Open(0, &context_), 0);
    bcm_HostSetHwlContext(context_);
    bcm_fe_HostForget();
    sources_HostForget();
    ASSERT_EQ(sources_Init(), 0);
    wm8593_HostForget();
    ASSERT_EQ(wm8593_Init(), 0);
    // The codec's task loads its register set after a board second.
    ASSERT_TRUE(on_clock([] { return wm8593_IsInitialised(); }, "the codec's register set"));
    tap_ = std::make_unique<bcmtest::StdoutTap>();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN | BCM_DBG_INFO | BCM_DBG_DETAIL | BCM_DBG_FE;
    {
      std::lock_guard<std::mutex> g(script_lock());
      offsets().clear();
      active() = this;
    }
    pc::add_listener({[](void*) { return UINT64_MAX; }, [](void*, uint64_t) { follow(); }, nullptr});
    ASSERT_EQ(bcm_fe_open(), 0);
  }

  void TearDown() override {
    if (!m_) return stop_pump();
    {
      std::lock_guard<std::mutex> g(script_lock());
      active() = nullptr;
    }
    tap_.reset();  // a failed test's lines and messages first
    chip::demod::force_lock(-1);
    chip::demod::hold_snr(-1);
    EXPECT_TRUE(wm8593_HostJoin()) << "the codec's loading thread ended";
    wm8593_HostForget();
    sources_Terminate();
    sources_HostForget();
    bcm_fe_close();
    close_front_end();
    close_video_decoders();
    while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
    bcm_HostSetHwlContext(nullptr);
    bcm_fe_HostForget();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
    VyrCore_Terminate();
    Os_Initialize(0);
    VyrCore_HostForgetCore();
    stop_pump();
    VyrCore_HostSetSleeper(nullptr);
    m_.reset();
  }

  // Whatever a failed test left of the front end, so that its status
  // thread has ended before the chip closes.
  void close_front_end() {
    auto* pc = reinterpret_cast<FeProcessContext*>(context_->fe);
    for (FeProcessInstance& h : pc->instance) {
      for (int guard = 0; h.type_word == kFeTypeWord && guard < 16; ++guard) {
        HWL_HANDLE fe = &h;
        if (HwlFe_Stop(fe) == 0) continue;
        if (HwlFe_Disconnect(fe, HWL_TSPI, fe) == 0) continue;
        if (HwlFe_Disconnect(fe, HWL_AVDC, fe) == 0) continue;
        HwlFe_Close(fe);
      }
    }
  }

  // Whatever the middleware left of the analogue decoders (their handles
  // are shared, one per instance and process; a path left standing keeps
  // one linked to the capture): each handle's event thread reads the chip
  // context, so it ends before the chip closes.
  void close_video_decoders() {
    auto* pc = reinterpret_cast<AvdcProcessContext*>(context_->avdc);
    for (AvdcProcessInstance& h : pc->instance) {
      for (int guard = 0; h.Signature == kAvdcSignature && guard < 16; ++guard) {
        if (Avdc_Shared(&h)->IsConnected) HwlAvdc_Disconnect(&h, HWL_VC, Avdc_Shared(&h)->outputHandle);
        HwlAvdc_Close(&h);
      }
      EXPECT_NE(h.Signature, kAvdcSignature) << "analogue decoder " << h.HwInstance << " still open";
    }
  }

  // Reads the sampling words of the offset (constant while a tune holds).
  void learn_sampling_words() {
    uint32_t w[40] = {0x16000080};
    ASSERT_EQ(HwlFe_GetExtendedStatus(bcm_GetFrontEnd(), 29, sizeof w, w), 0);
    b_ = w[28];
    c_ = w[29];
    ASSERT_NE(b_, 0.0);
  }
  // From now on, while the front end is told to acquire `khz`, the
  // demodulator reports `hz` as its offset (other frequencies: 0).
  // `exact`: the offset must be met to the hertz.
  void script_offset(uint32_t khz, int32_t hz, bool exact = false) {
    const OffsetRegs r = regs_for(hz, b_, c_);
    ASSERT_LE(std::abs(r.hz - hz), exact ? 0 : 2) << hz;
    {
      std::lock_guard<std::mutex> g(script_lock());
      offsets()[khz] = r;
    }
    follow();
  }
  static void clear_offsets() {
    std::lock_guard<std::mutex> g(script_lock());
    offsets().clear();
  }
  static void set_agc_dbm(int32_t dbm) { poke_be(kRegAgcPower, static_cast<uint32_t>(dbm * 2) & 0xFFFF, 2); }
  static void set_snr(uint32_t snr) { chip::demod::hold_snr(static_cast<int32_t>(snr)); }
  // Tunes with the demodulator free (a held lock bit keeps its receiver
  // from stopping), then holds it locked and waits for the lock report
  // that follows the start.
  void tune_held(uint32_t khz, uint32_t demod) {
    const size_t reports = count_lines("fe_Callback: Locked");
    chip::demod::force_lock(-1);
    ASSERT_EQ(fe_SetFrequency(khz, demod), 0) << lines();
    chip::demod::force_lock(1);
    ASSERT_TRUE(on_clock([&] { return count_lines("fe_Callback: Locked") > reports; }, "the lock report")) << lines();
    ASSERT_EQ(fe_IsLocked(), 1);
  }
  // Waits until the front end has reported lock.
  static bool front_end_locked(vyrtest::source_location where = vyrtest::source_location::current()) {
    return on_clock([] { return fe_IsLocked() == 1; }, "the front end's lock", where);
  }
  // Waits until `done` holds while the pump moves the board's clock: the
  // bound is ten minutes of board time, which a loaded host that runs the
  // pump slowly stretches in real time but never trips (a step waits up to
  // a fifth of a second for the set's threads to settle).
  template <typename F>
  static bool on_clock(F done, const char* what = nullptr,
                       vyrtest::source_location where = vyrtest::source_location::current()) {
    return boardtest::within_board_ms(600000, done, what, where);
  }
  std::string lines() const { return tap_->text(); }
  size_t count_lines(const std::string& text) const {
    const std::string all = lines();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<vyrtest::TestMachine> m_;
  // The transport processor's microcode, for a board whose demultiplexer runs.
  const char* tspf_microcode_ = nullptr;
  HwlProcessContext* context_ = nullptr;
  std::unique_ptr<bcmtest::StdoutTap> tap_;
  double b_ = 0, c_ = 0;

  // How far the clock moves every 100 us (2 ms from the start).
  void set_pump_step(uint64_t ns) { pump_step_ns_ = ns; }

 private:
  void stop_pump() {
    pump_running_ = false;
    if (pump_.joinable()) pump_.join();
  }
  std::atomic<bool> pump_running_{false};
  std::atomic<uint64_t> pump_step_ns_{2000000};  // the clock's step every 100 us
  std::thread pump_;
  static std::mutex& script_lock() {
    static std::mutex m;
    return m;
  }
  static std::map<uint32_t, OffsetRegs>& offsets() {
    static std::map<uint32_t, OffsetRegs> table;
    return table;
  }
  static SourceBoard*& active() {
    static SourceBoard* board = nullptr;
    return board;
  }
  static void follow() {
    std::lock_guard<std::mutex> g(script_lock());
    if (!active() || offsets().empty()) return;
    auto it = offsets().find(fe_GetAcquiredFrequency());
    OffsetRegs r = it != offsets().end() ? it->second : regs_for(0, active()->b_, active()->c_);
    poke_be(kRegCarrierLoop, r.a_reg, 3);
    poke_be(kRegTimingLoop, r.d_reg, 2);
  }
};

}  // namespace srctest
