// The compressed-audio decoding engine on a real stream: the ATSC test
// stream's AC-3 in PES packets (PID 0x34) from the decoder's input FIFO,
// decoded into the output FIFO that carries the decoder and played by the
// speakers' I2S output on the board clock, against ffmpeg's decode of the
// same file; the synchronised start against audio STC 0.
#include "platform/chip/models/audio/audio_decoder_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/pcm_match.h"
#include "platform/testing/ts_payload.h"

namespace {

const std::string kAtsc = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
constexpr uint32_t kRing = 0x01000000, kWriter = 40, kReader = 41;
constexpr uint64_t kMs = 1000000ull;

std::vector<uint32_t> g_heard;  // what the speakers' output emitted (this process)

void on_frames(chip::audio::Output, const uint32_t* frames, uint32_t count, uint32_t, void*) {
  g_heard.insert(g_heard.end(), frames, frames + count);
}

class AudioDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
    g_heard.clear();
  }
  void TearDown() override {
    chip::destroy();
    pc::clear_listeners();
    pc::use_real();
  }
  static void set(uint32_t reg, uint32_t bits) { chip::reg_write(reg, chip::reg_read(reg) | bits); }
  // The PES bytes in a FIFO routed to output FIFO A, which carries the
  // decoder; the speakers' output (I2S out 1 on DAC A at 48 kHz) hears the
  // decoder through mixer 1 and the port A chain; the decoder runs.
  // Without `fifo_a`, no output FIFO carries the decoder (FIFO A stays AP 1's, off), nor does any output play it.
  static void play(const std::vector<uint8_t>& pes, bool sync, bool fifo_a = true) {
    std::memcpy(chip::kernel_view(kRing, static_cast<uint32_t>(pes.size())), pes.data(), pes.size());
    const uint32_t end = kRing + 0x100000;
    const uint32_t w[8] = {kRing + static_cast<uint32_t>(pes.size()),
                           vyrsi::kC2S,
                           kReader << 25 | vyrsi::kLinkEnable,
                           kRing,
                           end,
                           0,
                           0,
                           0};
    const uint32_t r[8] = {kRing, 0, kWriter << 25 | vyrsi::kLinkEnable, kRing, end, 0, 0, 0};
    chip::strmif::set_live(kWriter, w);
    chip::strmif::set_live(kReader, r);
    chip::reg_write(VyrSiEnableReg(kReader), VyrSiElementBit(kWriter) | VyrSiElementBit(kReader));
    chip::reg_write(0x342C, kReader << 24);   // FIFO A's input element
    if (fifo_a) chip::reg_write(0x2404, 1u);  // FIFO A: the decoder's; mixer 1 and port A hear the decoder
    chip::audio::set_output_sink(chip::audio::Output::kI2sOut1, on_frames, nullptr);
    chip::reg_write(0x2770, 1u << 21);  // DAC A at 48 kHz
    set(0x2784, 0xFu << 7);
    set(0x2444, 1u << 0);
    if (sync) set(0x24A8, 1u << 2);
    set(0x240C, (fifo_a ? 1u << 27 : 0u) | 1u << 18);  // FIFO A on, the decoder runs (PES input)
  }
  static void run_for(uint64_t ms) {
    for (uint64_t i = 0; i < ms; i += 5) pc::advance(5 * kMs);
  }
  // ffmpeg's decode of the file's audio, 16-bit stereo frames.
  static std::vector<uint32_t> ffmpeg_decode() {
    std::vector<uint32_t> out;
    FILE* p =
        popen(("ffmpeg -nostdin -v error -i '" + kAtsc + "' -map 0:a:0 -f s16le -ac 2 - 2>/dev/null").c_str(), "r");
    if (!p) return out;
    uint32_t frame;
    while (std::fread(&frame, 4, 1, p) == 1) out.push_back(frame);
    pclose(p);
    return out;
  }
  static uint64_t first_pts(const std::vector<uint8_t>& pes) {
    const uint8_t* b = &pes[9];
    return (uint64_t{b[0]} >> 1 & 7) << 30 | uint64_t{b[1]} << 22 | (uint64_t{b[2]} >> 1) << 15 | uint64_t{b[3]} << 7 |
           uint64_t{b[4]} >> 1;
  }
};

TEST_F(AudioDecoder, TheStreamsAc3ComesOutOfTheSpeakersOutputAsFfmpegDecodesIt) {
  const std::vector<uint8_t> pes = tsdata::ts_payload(kAtsc, 0x34);
  ASSERT_EQ(pes.size(), 72640u) << "the payload the .pes.tsv golden names";
  const std::vector<uint32_t> want = ffmpeg_decode();
  ASSERT_GT(want.size(), 140000u) << "ffmpeg: 3 s at 48 kHz";
  play(pes, false);
  run_for(3500);
  const chip::audio_decoder::Stats st = chip::audio_decoder::stats();
  // Every frame but the last, which waits for one after it.
  EXPECT_EQ(st.decoded, want.size() / 1536 - 1);
  EXPECT_EQ(st.failed, 0u);
  EXPECT_EQ(st.pes, 32u);
  EXPECT_EQ(chip::reg_read(0x2540), 0xBDu << 24 | 0x80u) << "private stream 1, with a PTS";
  EXPECT_NE(chip::reg_read(0x25DC) & 1u << 29, 0u) << "frame lock";
  EXPECT_EQ(chip::reg_read(0x25D4) >> 12 & 0x1Fu, 1u) << "48 kHz";
  // The output emits from its start on (silence until the first frame is
  // there), then the sound, sample for sample as ffmpeg gives it, within 1
  // LSB, every frame decoded; then silence again.
  const size_t start = pcmtest::start_of(g_heard, want);
  ASSERT_NE(start, SIZE_MAX) << "ffmpeg's sound is not in what the output played";
  EXPECT_LE(start, 480u) << "within 10 ms of the output's start";
  for (size_t i = 0; i < start; ++i) ASSERT_EQ(g_heard[i], 0u);
  const size_t count = st.decoded * 1536;
  ASSERT_GE(g_heard.size(), start + count);
  EXPECT_LE(pcmtest::max_difference(g_heard, start, want, count), 1);
  for (size_t i = start + count; i < g_heard.size(); ++i) ASSERT_EQ(g_heard[i], 0u) << "then silence";
}

// The broadcast's path on the set: no output FIFO carries the decoder; input FIFO 2 hears it (0x276C bits 13, 14 and
// 27 clear) and writes into the post-processing's source element; the decoder's sync is on, audio STC 0 at the first
// frame's PTS. The engine decodes into it in real time (two frames ahead of the board clock from its first frame on),
// and what the element holds is ffmpeg's decode within 1 LSB.
TEST_F(AudioDecoder, AnInputFifoHearingTheDecoderTakesItsSoundInRealTime) {
  constexpr uint32_t kElement = 70, kBuffer = 0x02000000, kBytes = 48000 * 4 * 4;
  const std::vector<uint8_t> pes = tsdata::ts_payload(kAtsc, 0x34);
  const std::vector<uint32_t> want = ffmpeg_decode();
  ASSERT_GT(want.size(), 140000u) << "ffmpeg: 3 s at 48 kHz";
  uint32_t d[8] = {kBuffer, 0, 0, kBuffer, kBuffer + kBytes, 0, 0, 0};
  chip::strmif::set_live(kElement, d);
  set(VyrSiEnableReg(kElement), VyrSiElementBit(kElement));
  chip::reg_write(0x3504, kElement << 24);
  set(0x2648, 1u << 21 | 1u << 20);  // input FIFO 2 runs
  ASSERT_EQ(chip::reg_read(0x276C) & (1u << 13 | 1u << 14 | 1u << 27), 0u) << "FIFO 2 hears the decoder";
  chip::tps::set_stc(10, first_pts(pes) * 300);
  play(pes, true, false);
  ASSERT_TRUE(chip::audio::decoder_heard_by_input());
  EXPECT_EQ(chip::audio::decoder_room(), -1) << "no output FIFO carries the decoder";
  auto written = [&] {
    uint32_t now[8];
    chip::strmif::live(kElement, now);
    return (now[0] - kBuffer) / 4;
  };
  run_for(1000);
  // One second of sound, two frames ahead, at most a frame and a 10 ms tick behind that.
  EXPECT_LE(written(), 48000u + 2 * 1536u);
  EXPECT_GE(written(), 48000u + 2 * 1536u - 1536u - 480u);
  run_for(2500);
  const chip::audio_decoder::Stats st = chip::audio_decoder::stats();
  EXPECT_EQ(st.decoded, want.size() / 1536 - 1) << "every frame but the last";
  EXPECT_EQ(st.failed, 0u);
  ASSERT_EQ(written(), st.decoded * 1536u);
  const uint32_t* pcm = reinterpret_cast<const uint32_t*>(chip::kernel_view(kBuffer, written() * 4));
  const std::vector<uint32_t> got(pcm, pcm + written());
  EXPECT_EQ(pcmtest::start_of(got, want), 0u);
  EXPECT_LE(pcmtest::max_difference(got, 0, want, got.size()), 1);
  EXPECT_EQ(chip::audio::fifo_lost(2), 0u);
}

// A frame waiting for its PTS is the frame sync's already: the lock and its header stand (the stream's status reads
// them) while nothing is written yet.
TEST_F(AudioDecoder, AFrameWaitingForItsPtsHoldsTheLockAndItsHeader) {
  constexpr uint32_t kElement = 70, kBuffer = 0x02000000, kBytes = 48000 * 4 * 4;
  const std::vector<uint8_t> pes = tsdata::ts_payload(kAtsc, 0x34);
  uint32_t d[8] = {kBuffer, 0, 0, kBuffer, kBuffer + kBytes, 0, 0, 0};
  chip::strmif::set_live(kElement, d);
  set(VyrSiEnableReg(kElement), VyrSiElementBit(kElement));
  chip::reg_write(0x3504, kElement << 24);
  set(0x2648, 1u << 21 | 1u << 20);                        // input FIFO 2 runs and hears the decoder
  chip::tps::set_stc(10, (first_pts(pes) - 90000) * 300);  // a second before the first PTS
  play(pes, true, false);
  run_for(200);
  uint32_t now[8];
  chip::strmif::live(kElement, now);
  EXPECT_EQ(now[0], kBuffer) << "nothing due yet";
  EXPECT_EQ(chip::audio_decoder::stats().decoded, 0u);
  EXPECT_NE(chip::reg_read(0x25DC) & 1u << 29, 0u) << "frame lock";
  EXPECT_EQ(chip::reg_read(0x25D0), 1u) << "AC-3 at 48 kHz";
  EXPECT_EQ(chip::reg_read(0x25D8) & (1u << 31 | 7u), 1u << 31 | 2u) << "a header, two channels (acmod 2)";
}

TEST_F(AudioDecoder, ASynchronisedStartWaitsForItsPtsAndDropsTheFramesAlreadyPast) {
  const std::vector<uint8_t> pes = tsdata::ts_payload(kAtsc, 0x34);
  const uint64_t pts = first_pts(pes);
  const std::vector<uint32_t> want = ffmpeg_decode();
  struct Case {
    int64_t stc_behind_ms;  // the STC at the start against the first PTS
    uint32_t dropped;
  } cases[] = {{90, 0}, {-100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stc_behind_ms);
    TearDown();
    SetUp();
    const uint64_t stc = pts * 300 - static_cast<uint64_t>(c.stc_behind_ms * 27000);
    chip::tps::set_stc(10, stc);
    play(pes, true);  // the output's first frame is due now
    run_for(1000);
    const chip::audio_decoder::Stats st = chip::audio_decoder::stats();
    EXPECT_EQ(st.dropped, c.dropped);
    ASSERT_TRUE(st.first_pts_valid);
    EXPECT_EQ(st.first_pts, pts + c.dropped * 2880u) << "the first frame played";
    // It sounded when the STC reached its PTS (the output's first frame came
    // at the start).
    const std::vector<uint32_t> played(want.begin() + c.dropped * 1536, want.end());
    const size_t start = pcmtest::start_of(g_heard, played);
    ASSERT_NE(start, SIZE_MAX);
    const double sounded_ms = static_cast<double>(start) / 48.0;
    const double due_ms = c.stc_behind_ms > 0 ? static_cast<double>(c.stc_behind_ms) : 0.0;
    EXPECT_NEAR(sounded_ms, due_ms, 32.0) << "within one frame";
    EXPECT_LE(pcmtest::max_difference(g_heard, start, played, 20000), 1);
  }
}

}  // namespace
