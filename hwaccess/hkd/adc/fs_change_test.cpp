// The audio interrupt service on a host machine with hwaccess loaded, on
// the manual clock: the J filter and the primary output's filter on
// scripted sync differences, the FIFO starvation count, the resync request,
// the sampling-rate detection on scripted frame headers with the audio PLL
// read back from the PLL model, the status monitor's messages, and the
// settling count of a real AC-3 stream. Messages to user space are recorded
// on their way into the client queues (link-time wrapping).
#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/apr/apr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/chip/models/audio/audio_sync_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {

std::vector<uint32_t>& sent() {
  static std::vector<uint32_t> words;
  return words;
}

size_t sent_count(uint32_t word) {
  size_t n = 0;
  for (uint32_t w : sent()) n += w == word;
  return n;
}

}  // namespace

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO*, uint32_t word, const uint32_t*)) { sent().push_back(word); }

namespace {

// A component-5 message word (selector or payload length in bits 0-4).
constexpr uint32_t adc_word(uint32_t command, uint32_t low = 0, bool payload = false) {
  return (payload ? 0x80000000u : 0u) | 5u << 21 | command << 5 | low;
}

uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }

class AudioIsr : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    sent().clear();
    HkiAudIsrInit(info());
  }

  void send(uint32_t command, uint32_t low = 0) {
    ASSERT_EQ(hkd_put_message(info(), adc_word(command, low), nullptr), 0);
  }
  void send_value(uint32_t command, uint32_t value) {
    uint32_t p[1] = {value};
    ASSERT_EQ(hkd_put_message(info(), adc_word(command, 1, true), p), 0);
  }
  void irq(uint32_t status) {
    IntsOff off;
    HkiAudIsrHandler(info(), HKD_AUD_INT_STATUS, status);
  }
  void tick() {
    IntsOff off;
    HkiAdcFsDetection(info());
  }

  // One decoder sync event with difference d.
  void decoder_event(int64_t d) {
    chip::audio_sync::push_difference(2, d);
    irq(HKD_AUD_INT_DECODER_SYNC);
  }
  // One primary-output sync event with difference d.
  void primary_event(int64_t d) {
    chip::audio_sync::push_difference(3, d);
    irq(HKD_AUD_INT_PRIMARY_SYNC);
  }

  // Decoder sync on, threshold thr, the filter reset and then settled by
  // five in-window events (no frame header, so the settling count is 5).
  void settled_j_filter(uint32_t thr) {
    send(5, HKD_SYNC_DECODER);
    send_value(11, thr);
    send_value(21, 0);
    ASSERT_EQ(reg(HKD_AUD_J_THRESHOLD), 180u);
    chip::reg_poke(HKD_AUD_FRAME_POSITION, 5000);
    for (int i = 0; i < 5; ++i) decoder_event(0);
    ASSERT_EQ(reg(HKD_AUD_J_THRESHOLD), 0xFFFFFFFFu) << "the window opened";
    ASSERT_EQ(g_hkd_aud.jSettling, 0u);
    ASSERT_EQ(g_hkd_aud.jCredits, 3u);
  }

  // Primary sync on, its hardware sync bit set by a first sync event.
  void primary_running() {
    send(5, HKD_SYNC_PRIMARY);
    primary_event(0);
    ASSERT_EQ(g_hkd_aud.unit[0].hwSyncOn, 1u);
    ASSERT_TRUE(reg(HKD_AUD_SYNC_CONTROL) & 0x8u);
  }

  // PLL 3 at 27 MHz from the board's reference, as the default clocks leave it.
  void system_pll_at_27mhz() {
    HFW_PLL_INFO pll = {};
    HFW_PLL_REQUEST req = {};
    HFW_PLL_STATUS st = {};
    req.dwRefFrequency = hkd_get_ref_freq(info());
    req.ePll = 3;
    req.dwTap = 8;
    req.dwDesiredFrequency = 27000000;
    IntsOff off;
    ASSERT_EQ(HfwPll_setPLL(info(), &pll, &req, &st), HFW_PLL_OK);
    ASSERT_EQ(st.dwTunedFrequency, 27000000u);
  }

  HFW_PLL_STATUS read_pll(uint32_t id, uint32_t tap, uint32_t reference) {
    HFW_PLL_INFO pll = {};
    HFW_PLL_REQUEST req = {};
    HFW_PLL_STATUS st = {};
    req.dwRefFrequency = reference;
    req.ePll = id;
    req.dwTap = tap;
    req.bReadHardware = 1;
    IntsOff off;
    EXPECT_EQ(HfwPll_getPLL(info(), &pll, &req, &st), HFW_PLL_OK);
    return st;
  }
  uint32_t divider(uint32_t tap) {
    uint32_t v = 0;
    IntsOff off;
    EXPECT_EQ(HfwPll_getPostDivider(info(), tap, &v), HFW_PLL_OK);
    return v;
  }
};

// ---- The J filter ----

TEST_F(AudioIsr, DifferenceEqualToTheThresholdIsInsideTheJWindowAndOutsideThePrimary) {
  settled_j_filter(900);
  for (int i = 0; i < 3; ++i) decoder_event(900);
  EXPECT_EQ(g_hkd_aud.jOutCount, 0u) << "D = thr is in window";
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 0xFFFFFFFFu);
  for (int i = 0; i < 2; ++i) decoder_event(-901);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 0xFFFFFFFFu);
  decoder_event(901);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 180u) << "the third small step out resets the settled filter";
  EXPECT_EQ(g_hkd_aud.jSettling, 1u);

  // The primary output: 899 (at least 594, below thr) is in window, 900 is out
  // and narrows the wide unit while credits last.
  primary_running();
  send(18, HKD_SYNC_PRIMARY);
  ASSERT_EQ(reg(HKD_AUD_AP_THRESHOLD), 0xFFFFFFFFu);
  ASSERT_EQ(g_hkd_aud.unit[0].credits, 3u);
  chip::reg_poke(HKD_AUD_PRIMARY_PTS, 1000);
  primary_event(899);
  EXPECT_EQ(reg(HKD_AUD_AP_THRESHOLD), 0xFFFFFFFFu);
  EXPECT_EQ(g_hkd_aud.unit[0].credits, 3u);
  primary_event(-900);
  EXPECT_EQ(reg(HKD_AUD_AP_THRESHOLD), 252u);
  EXPECT_EQ(g_hkd_aud.unit[0].narrow, 1u);
  EXPECT_EQ(g_hkd_aud.unit[0].credits, 2u);
  EXPECT_TRUE(reg(HKD_AUD_WINDOW_FLAGS) & 0x8000u);
}

TEST_F(AudioIsr, SixteenIdleDecoderEventsOpenTheWindowWithoutAReset) {
  send(5, HKD_SYNC_DECODER);
  send_value(21, 0);
  ASSERT_EQ(g_hkd_aud.jSettling, 1u);
  chip::audio_sync::set_fifo_pointers(5, 3);  // two entries: the decoder idles
  for (int i = 0; i < 15; ++i) decoder_event(0);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 180u);
  decoder_event(0);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 0xFFFFFFFFu);
  EXPECT_EQ(g_hkd_aud.jIdleCount, 16u);
  EXPECT_EQ(g_hkd_aud.jSettling, 1u) << "no reset, no settling";
  EXPECT_EQ(g_hkd_aud.jInWindowCount, 0u);
  EXPECT_TRUE(reg(HKD_AUD_DECODER_STATUS) & (1u << 30));

  // A wrapped FIFO pointer pair (write 1, read 127) fills 3 as well; an
  // event with a fill of 4 is not idle and starts the count again.
  chip::audio_sync::set_fifo_pointers(1, 127);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jIdleCount, 17u);
  chip::audio_sync::set_fifo_pointers(2, 127);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jIdleCount, 0u);
}

TEST_F(AudioIsr, JumpsResetTheSettledJFilter) {
  settled_j_filter(900);
  // Above 1.5 s: the third resets.
  decoder_event(135001);
  decoder_event(-200000);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 0xFFFFFFFFu);
  decoder_event(200000);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 180u);
  EXPECT_EQ(g_hkd_aud.jCredits, 3u) << "no credit spent";

  // Between 0.3 s and 1.5 s: at once, one credit spent; while settling
  // such a jump neither resets nor spends.
  for (int i = 0; i < 5; ++i) decoder_event(0);
  ASSERT_EQ(g_hkd_aud.jSettling, 0u);
  decoder_event(27000);
  EXPECT_EQ(reg(HKD_AUD_J_THRESHOLD), 180u);
  EXPECT_EQ(g_hkd_aud.jCredits, 2u);
  EXPECT_EQ(g_hkd_aud.jSettling, 1u);
  decoder_event(-135000);
  EXPECT_EQ(g_hkd_aud.jCredits, 2u);
  EXPECT_EQ(g_hkd_aud.jInWindowCount, 0u);
  // The next opening gives three credits again.
  for (int i = 0; i < 5; ++i) decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jCredits, 3u);
}

TEST_F(AudioIsr, FramePositionAndSpacingResetTheSettledJFilter) {
  settled_j_filter(900);
  // 0.375 s ahead is allowed, more is a reset.
  chip::reg_poke(HKD_AUD_FRAME_POSITION, 5000 + 33750);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jSettling, 0u);
  EXPECT_EQ(g_hkd_aud.jLastFramePos, 5000u + 33750);
  chip::reg_poke(HKD_AUD_FRAME_POSITION, 5000 + 33750 + 33751);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jSettling, 1u);

  for (int i = 0; i < 5; ++i) decoder_event(0);
  ASSERT_EQ(g_hkd_aud.jSettling, 0u);
  // More than 0.9 s between two events.
  pc::advance(910000000);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jSettling, 1u);
}

// ---- The primary output's filter ----

TEST_F(AudioIsr, TheFifoMaskIsThatOfTheFirstSelectorFeedingTheSource) {
  // Selectors in bits 0-1, 2-3 and 4-5 of the routing register; 3 feeds
  // from no source asked for here.
  const struct {
    uint32_t routing, source1_bits, source, mask;
  } cases[] = {
      {0x3C, 0, 0, 0x10},         // the first selector
      {0x33, 0, 0, 0x20},         // the second
      {0x0F, 0, 0, 0x40},         // the third
      {0x00, 0, 0, 0x10},         // all three: the first wins
      {0x0C, 0, 0, 0x10},         // the first and the third: the first wins
      {0x13, 0, 0, 0x20},         // the second before the third
      {0x3F, 1u << 26, 1, 0x08},  // none feeds source 1: bit 26 gives the fourth FIFO
      {0x3F, 0, 1, 0},            // without bit 26, no FIFO
      {0x3F, 1u << 26, 2, 0},     // bit 26 is for source 1 only
      {0x1F, 1u << 26, 1, 0x40},  // a selector before bit 26
      {0x3F, ~(1u << 26), 1, 0},  // the other bits of that register do not count
  };
  for (const auto& c : cases) {
    chip::reg_poke(HKD_AUD_FIFO_ROUTING, c.routing);
    chip::reg_poke(HKD_AUD_FIFO_SOURCE1, c.source1_bits);
    uint32_t mask = 0xDEAD;
    FindAudioFifoIntMask(info(), c.source, &mask);
    EXPECT_EQ(mask, c.mask) << std::hex << "routing 0x" << c.routing << " source " << c.source;
  }
}

TEST_F(AudioIsr, TheEighthFifoInterruptStarvesUnitZero) {
  chip::reg_poke(HKD_AUD_FIFO_ROUTING, 0x3Cu);  // source 0 feeds the first FIFO: mask 0x10
  uint32_t mask = 0;
  FindAudioFifoIntMask(info(), 0, &mask);
  ASSERT_EQ(mask, 0x10u);
  struct Case {
    int sync_events_between;  // besides the one that switched hardware sync on
    bool starved;
  } cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    HkiAudIsrInit(info());
    primary_running();
    for (int i = 0; i < c.sync_events_between; ++i) primary_event(0);
    for (int i = 0; i < 7; ++i) irq(0x10);
    EXPECT_EQ(g_hkd_aud.unit[0].fifoStarved, 0u) << c.sync_events_between;
    irq(0x10);
    EXPECT_EQ(g_hkd_aud.unit[0].fifoStarved, c.starved ? 1u : 0u) << c.sync_events_between;
    EXPECT_EQ((reg(HKD_AUD_SYNC_CONTROL) & 0x8u) == 0, c.starved) << c.sync_events_between;
    send(6, HKD_SYNC_PRIMARY);
  }
}

TEST_F(AudioIsr, AResyncRequestEndsTheHandlerBeforeTheDecoderEventIsForwarded) {
  chip::reg_poke(HKD_AUD_FIFO_ROUTING, 0x3Cu);
  primary_running();
  g_hkd_aud.unit[0].resyncRequest = 1;  // as clock recovery sets it after a PCR discontinuity
  irq(0x10 | HKD_AUD_INT_DECODER_EVENT);
  EXPECT_EQ(sent_count(HKD_ADC_MSG_DECODER_EVENT), 0u);
  EXPECT_EQ(g_hkd_aud.unit[0].resyncRequest, 0u);
  EXPECT_EQ(reg(HKD_AUD_AP_THRESHOLD), 252u) << "narrowed";
  irq(HKD_AUD_INT_DECODER_EVENT);
  EXPECT_EQ(sent_count(HKD_ADC_MSG_DECODER_EVENT), 1u);
}

TEST_F(AudioIsr, TheDecoderEventReachesUserSpaceThroughTheAudioInterrupt) {
  send(7);
  EXPECT_TRUE(reg(HKD_AUD_INT_ENABLE) & irq_remap_bits(HKD_AUD_INT_STATUS, HKD_AUD_INT_DECODER_EVENT));
  cpu_.reset();
  chip::intc::set_status(HKD_AUD_INT_STATUS, HKD_AUD_INT_DECODER_EVENT);
  cpu_ = std::make_unique<HkCpu>();
  EXPECT_EQ(sent_count(HKD_ADC_MSG_DECODER_EVENT), 1u);
  EXPECT_EQ(reg(HKD_AUD_INT_STATUS) & HKD_AUD_INT_DECODER_EVENT, 0u) << "acknowledged";
  send(8);
  EXPECT_EQ(reg(HKD_AUD_INT_ENABLE) & irq_remap_bits(HKD_AUD_INT_STATUS, HKD_AUD_INT_DECODER_EVENT), 0u);
}

// ---- Sampling-rate detection ----

TEST_F(AudioIsr, TheRateIsReprogrammedAfterThreeValidHeaderReads) {
  system_pll_at_27mhz();
  send(1);
  ASSERT_EQ(g_hkd_aud.primFsCode, HKD_FS_UNKNOWN);
  chip::reg_poke(HKD_AUD_PATH_ENABLES, 1u << 18);  // the parser runs
  chip::reg_poke(HKD_AUD_DECODER_STATUS, 1);       // 48 kHz detected

  for (uint32_t h : {0x80000000u, 0x80000000u, 0u}) chip::audio_sync::push_header(h);
  tick();
  EXPECT_EQ(g_hkd_aud.primFsCode, HKD_FS_UNKNOWN) << "two valid reads are not enough";

  for (int i = 0; i < 3; ++i) chip::audio_sync::push_header(0x80000000u);
  tick();
  EXPECT_EQ(g_hkd_aud.primFsCode, 1u);
  EXPECT_EQ((reg(HKD_AUD_FS_CONTROL) >> 12) & 0x1Fu, 1u);
  // The audio PLL runs at 48 kHz x 3072 from the 27 MHz system PLL, as
  // close as its dividers come (a 54.1 MHz reference would put it 0.19 %
  // off, 1900 ppm).
  const HFW_PLL_STATUS system = read_pll(3, 8, hkd_get_ref_freq(info()));
  EXPECT_EQ(system.dwOrigFrequency, 27000000u);
  const HFW_PLL_STATUS audio = read_pll(4, 9, system.dwOrigFrequency);
  EXPECT_NEAR(audio.dwOrigFrequency, 48000.0 * 3072, 48000.0 * 3072 * 50e-6);
  for (uint32_t tap : {13u, 14u, 15u}) EXPECT_EQ(divider(tap), 1u) << tap;
  const uint64_t f = HkdAudPllDividerBase(audio);
  EXPECT_EQ(divider(18), f / (48000 * 1024));
  EXPECT_EQ(divider(16), f / (48000 * 256));
  EXPECT_EQ(divider(19), 2u);
  EXPECT_EQ(divider(21), 2u);
  EXPECT_EQ(divider(20), 4u);
  EXPECT_EQ(divider(22), 64u);
  for (uint32_t gate : {6u, 7u, 12u, 13u}) {
    uint32_t on = 0;
    IntsOff off;
    ASSERT_EQ(HfwPll_getClockGate(info(), gate, &on), HFW_PLL_OK);
    EXPECT_EQ(on, 1u) << "gate " << gate << " on again";
  }

  // Detected code 3 means none: ignored, the headers not even read.
  chip::reg_poke(HKD_AUD_DECODER_STATUS, 3);
  for (int i = 0; i < 3; ++i) chip::audio_sync::push_header(0x80000000u);
  tick();
  EXPECT_EQ(g_hkd_aud.primFsCode, 1u);
  // 32 kHz is taken the same way.
  chip::reg_poke(HKD_AUD_DECODER_STATUS, 2);
  tick();
  EXPECT_EQ(g_hkd_aud.primFsCode, 2u);
  EXPECT_NEAR(read_pll(4, 9, 27000000).dwOrigFrequency, 32000.0 * 3072, 32000.0 * 3072 * 50e-6);
}

TEST_F(AudioIsr, TheStreamsRateChangeInterruptReprogramsTheClock) {
  system_pll_at_27mhz();
  send(1);
  chip::reg_poke(HKD_AUD_STREAM_INFO, 31);
  irq(HKD_AUD_INT_FS_CHANGE);
  EXPECT_EQ(g_hkd_aud.primFsCode, HKD_FS_UNKNOWN) << "no code in the stream";
  chip::reg_poke(HKD_AUD_STREAM_INFO, 0);  // 44.1 kHz
  irq(HKD_AUD_INT_FS_CHANGE);
  EXPECT_EQ(g_hkd_aud.primFsCode, 0u);
  EXPECT_NEAR(read_pll(4, 9, 27000000).dwOrigFrequency, 44100.0 * 3072, 44100.0 * 3072 * 50e-6);
  // The rate the output runs at: the programmed field when the fs source
  // takes it, else the stream's.
  chip::reg_poke(HKD_AUD_FS_CONTROL, 2u << 12 | 3u << 7);
  EXPECT_EQ(Hkd_GetPrim_FS(info()), 0u);
  chip::reg_poke(HKD_AUD_FS_CONTROL, 2u << 12 | 4u << 7);
  EXPECT_EQ(Hkd_GetPrim_FS(info()), 2u);
  // A clock source that cannot be pulled, or a code without a rate, leaves
  // the clock alone.
  chip::reg_poke(HKD_AUD_CLOCK_CONFIG, 5u << 28);
  chip::reg_poke(HKD_AUD_STREAM_INFO, 1);
  irq(HKD_AUD_INT_FS_CHANGE);
  EXPECT_NEAR(read_pll(4, 9, 27000000).dwOrigFrequency, 44100.0 * 3072, 44100.0 * 3072 * 50e-6);
  chip::reg_poke(HKD_AUD_CLOCK_CONFIG, 0);
  hkdtest::tap_start();
  SetPrimFs(info(), 5);
  EXPECT_EQ(hkdtest::tap_count("SetPrimFs: Sampling freq. not supported."), 1u);
  EXPECT_EQ(HKI_SetAudioStcOffset(info(), 0x1234), 0u);
  EXPECT_EQ(reg(HKD_AUD_STC_OFFSET), 0x1234u);
  EXPECT_TRUE(reg(HKD_AUD_DECODER_CONTROL) & (1u << 20));
}

TEST_F(AudioIsr, StatusMonitorMessagesOnTheTick) {
  chip::reg_poke(HKD_AUD_PATH_ENABLES, 1u << 18);
  chip::reg_poke(HKD_AUD_DECODER_STATUS, 3);
  send_value(23, 0);
  send_value(25, 2);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(sent_count(HKD_ADC_MSG_STATUS_CLEAR), 3u) << "a clear limit of 0 is met on every tick";
  EXPECT_EQ(sent_count(HKD_ADC_MSG_STATUS_SET), 0u);
  chip::reg_poke(HKD_AUD_DECODER_STATUS, 3u | 1u << 29);
  for (int i = 0; i < 4; ++i) tick();
  EXPECT_EQ(sent_count(HKD_ADC_MSG_STATUS_CLEAR), 7u);
  EXPECT_EQ(sent_count(HKD_ADC_MSG_STATUS_SET), 2u) << "every second tick with bit 29 set";

  // The scheduler's timer tick (8 ms, while the idle task has a job) runs
  // the detection.
  hccp_reset_flags();
  ASSERT_EQ(hccp_activate(info(), 0, HCCP_REASON_TRACE_CHECK), 0u);
  sent().clear();
  pc::advance(8000000);
  EXPECT_EQ(sent_count(HKD_ADC_MSG_STATUS_CLEAR), 1u);
  hccp_deactivate(info(), 0, 0);

  // Both limits 0: nothing is counted or sent.
  sent().clear();
  send_value(25, 0);
  tick();
  EXPECT_TRUE(sent().empty());
}

// ---- The settling count of a real stream ----

// The first AC-3 sync frame of a PID's payload: {fscod, frmsizecod}.
bool first_ac3_header(const std::string& path, uint32_t pid, uint32_t* fscod, uint32_t* frmsizecod) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> payload;
  uint8_t p[188];
  while (in.read(reinterpret_cast<char*>(p), sizeof p)) {
    if (p[0] != 0x47 || ((p[1] & 0x1Fu) << 8 | p[2]) != pid || !(p[3] & 0x10)) continue;
    size_t at = 4;
    if (p[3] & 0x20) at += 1 + p[4];
    if (at < 188) payload.insert(payload.end(), p + at, p + 188);
    for (size_t i = 0; i + 5 < payload.size(); ++i) {
      if (payload[i] == 0x0B && payload[i + 1] == 0x77) {
        *fscod = payload[i + 4] >> 6;
        *frmsizecod = payload[i + 4] & 0x3Fu;
        return true;
      }
    }
  }
  return false;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

TEST_F(AudioIsr, SettlingCountOfTheAtscStreamsAc3) {
  const std::string ts = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  uint32_t fscod = 9, frmsizecod = 0;
  ASSERT_TRUE(first_ac3_header(ts, 0x34, &fscod, &frmsizecod));
  // ffprobe's reading of the same stream.
  const std::string probe =
      run("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,bit_rate -of csv=p=0 '" +
          ts + "'");
  ASSERT_EQ(probe.substr(0, probe.find('\n')), "ac3,48000,192000");
  ASSERT_EQ(fscod, 0u) << "48 kHz";
  const uint32_t rate_index = frmsizecod >> 1;  // 10: 192 kbit/s

  chip::reg_poke(HKD_AUD_STREAM_INFO, 1);  // below 0x40000000: AC-3
  chip::reg_poke(HKD_AUD_FRAME_HEADER, 0x80000000u | rate_index << 5);
  g_hkd_aud.primFsCode = 1;                  // 48 kHz
  EXPECT_EQ(FindJSyncMaxCount(info()), 7u);  // 4096 / (24 x 32) + 2

  // The decoder path settles after that many in-window events.
  send(5, HKD_SYNC_DECODER);
  send_value(21, 0);
  for (int i = 0; i < 6; ++i) decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jSettling, 1u);
  EXPECT_EQ(g_hkd_aud.jMaxCount, 7u);
  decoder_event(0);
  EXPECT_EQ(g_hkd_aud.jSettling, 0u);

  for (uint32_t code : {23u, 31u, 9u}) {
    g_hkd_aud.primFsCode = code;
    hkdtest::tap_start();
    EXPECT_EQ(FindJSyncMaxCount(info()), 0u) << code;
    EXPECT_EQ(hkdtest::tap_count("**** FindJSyncMaxCount: fs is ZERO ****"), 1u) << code;
  }
  // MPEG audio: Layer II at 192 kbit/s (index 10), 48 kHz.
  g_hkd_aud.primFsCode = 1;
  chip::reg_poke(HKD_AUD_STREAM_INFO, 0x40000001);
  chip::reg_poke(HKD_AUD_FRAME_HEADER, 0x80000000u | 2u << 17 | 10u << 12);
  EXPECT_EQ(FindJSyncMaxCount(info()), 4096u / (24 * 24) + 2);
  chip::reg_poke(HKD_AUD_FRAME_HEADER, 2u << 17 | 10u << 12);
  EXPECT_EQ(FindJSyncMaxCount(info()), 0u) << "no valid header";
}

// ---- The parser ----

TEST_F(AudioIsr, ParserOffsetsAndRestarts) {
  chip::reg_poke(HKD_AUD_PATH_ENABLES, 1u << 16);
  primary_running();
  send_value(27, 4500);
  EXPECT_EQ(reg(HKD_AUD_AP_PTS_OFFSET), 3600u);
  EXPECT_EQ(reg(HKD_AUD_AP_THRESHOLD), 252u);
  send(5, HKD_SYNC_DECODER);
  send_value(21, 2000);
  EXPECT_EQ(reg(HKD_AUD_J_PTS_OFFSET), 1100u) << "offset base 900 without post-processing";
  // A started post-processing instance: 16 ms of latency.
  hkd_apr_init(info(), 0);
  hkd_apr_connect_src(0, 1);
  ASSERT_EQ(hkd_apr_start(info(), 0), 1u);
  EXPECT_EQ(HkiApr_GetJOffsetBase(info()), 900u - 90 * 16);
  // The restart resets clock recovery of audio STC 0, which puts the
  // system PLL back at 27 MHz.
  g_clock_recovery.loop[0].pllHz = 27001000;
  g_clock_recovery.loop[0].outOfBandCount = 7;
  send(17, HKD_SYNC_DECODER);
  EXPECT_EQ(reg(HKD_AUD_J_PTS_OFFSET), 2000u - (900 - 1440));
  EXPECT_EQ((reg(HKD_AUD_FS_CONTROL) >> 7) & 7u, 4u);
  EXPECT_EQ(g_clock_recovery.loop[0].pllHz, 26999935u);
  EXPECT_EQ(g_clock_recovery.loop[0].outOfBandCount, 0u);
  EXPECT_NEAR(chip::pll::pll3_hz(), 27000000.0, 2.0);
  // Unknown and out-of-range commands are accepted.
  EXPECT_EQ(HkiAudParseMsg(info(), adc_word(55), nullptr), 0u);
  EXPECT_EQ(HkiAudParseMsg(info(), adc_word(31), nullptr), 0u);
}

TEST_F(AudioIsr, SoftResetKeepsTheFourDecoderRegisters) {
  for (uint32_t i = 0; i < 4; ++i) chip::audio_sync::set_internal(0x1C0 + i, static_cast<uint16_t>(0x1111 * (i + 1)));
  EXPECT_EQ(Hkd_AdcSoftReset(info()), 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(chip::audio_sync::internal(0x1C0 + i), 0x1111 * (i + 1));
  EXPECT_TRUE(reg(HKD_AUD_DECODER_CONTROL) & (1u << 28));
  chip::audio_sync::hold_off_done(true);
  EXPECT_EQ(Hkd_AdcSoftReset(info()), 0u);
}

}  // namespace
