// The post-processing component on the stream controller's model: messages,
// the output instances' blocks, the writing kept in step with a streaming
// reader, shared destinations and FIFO lags, the broadcast's sound path held
// and let go (ffmpeg's AC-3 of two tones against its decode), and the
// pre-processing of IEC 61937 bursts that ffmpeg makes from the AC-3 of a
// real transport stream (the fixture steps, see CMakeLists.txt).
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/apr/apr.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_decoder_model.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/pcm_match.h"
#include "platform/testing/standin.h"

namespace {

struct Reply {
  uint32_t word, value;
};
std::vector<Reply>& replies() {
  static std::vector<Reply> r;
  return r;
}

}  // namespace

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO*, uint32_t word, const uint32_t* payload)) {
  replies().push_back({word, payload ? payload[0] : 0});
}

namespace {

using vyrtest::kio;

constexpr uint32_t kSrc0 = 10, kSrc1 = 11, kDst = 12, kSpdif = 20, kDecoder = 21;

// A component-3 message word.
constexpr uint32_t apr_word(uint32_t command, uint32_t instance, uint32_t type = 0, uint32_t length = 0) {
  return (length ? HKD_MSG_PAYLOAD : 0u) | 3u << 21 | instance << 19 | type << 10 | command << 5 | length;
}

std::vector<uint8_t> file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Apr : public vyrtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::boot_with_video_memory(manual_clock());
    if (HasFatalFailure()) return;
    ASSERT_EQ(si(VYR_SI_CONTROL_INITIALIZE, 0).result, 0u);
    replies().clear();
    output_rate_code(1);  // 48 kHz
  }
  void TearDown() override {
    if (fd_ >= 0) {
      for (uint32_t e : {kSrc0, kSrc1, kDst, kSpdif, kDecoder}) si(VYR_SI_ELEMENT_CLEANUP, e);
    }
    DeviceTest::TearDown();
  }
  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }

  VyrSiRequest si(uint32_t sub, uint32_t element, const VyrSiElementConfig* c = nullptr,
                  std::vector<VyrSiBufferEntry>* list = nullptr) {
    VyrSiRequest r{};
    r.sub_command = sub;
    r.element = element;
    if (c) r.config = *c;
    if (list) {
      r.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list->data()));
      r.user_length = static_cast<uint32_t>(list->size() * sizeof(VyrSiBufferEntry));
    }
    kio(fd_, VYRHWIOC_STRMIF, &r);
    return r;
  }
  uint32_t vidmem(uint32_t size) {
    vyrhw_vidmem_op op{};
    op.op = VYRHW_VIDMEM_ALLOC;
    op.a = 1;
    op.b = size;
    op.c = 128;
    op.e = 3;
    EXPECT_EQ(kio(fd_, VYRHWIOC_VIDMEM, &op), 0);
    return op.d;
  }
  // An element of n buffers of `bytes` each, started: a single buffer
  // loops; `writer` elements write into memory (C2S). Answers the buffers'
  // bus addresses.
  // With `validated`, its first buffer is validated before the start (a buffer marked valid), so that a
  // reader streams at once.
  std::vector<uint32_t> element(uint32_t e, uint32_t n, uint32_t bytes, bool writer, bool validated = false) {
    std::vector<VyrSiBufferEntry> l;
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < n; ++i) {
      a.push_back(vidmem(bytes));
      std::memset(hk_phys_to_virt(a.back()), 0, bytes);
      l.push_back({a.back(), bytes, static_cast<int32_t>(i), VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1});
    }
    l.push_back({0, 0, -1, 0, 0, 0, 1});
    VyrSiElementConfig c{};
    c.linked = VYR_SI_NO_LINK;
    c.burst_code = 4;
    c.direction = writer ? 1 : 0;
    c.looping = n == 1 ? 1 : 0;
    EXPECT_EQ(si(VYR_SI_ELEMENT_INITIALIZE, e, &c, &l).result, 0u);
    if (validated) {
      EXPECT_EQ(si(VYR_SI_BUFFER_VALIDATE, e).result, 0u);
    }
    EXPECT_EQ(si(VYR_SI_START, e).result, 0u);
    return a;
  }
  // The input's FIFO writes into the element's ring.
  void input(uint32_t e, const void* data, uint32_t bytes) {
    uint32_t raise[4] = {};
    ASSERT_EQ(chip::strmif::write_client(e, data, bytes, raise), bytes);
  }
  void output_rate_code(uint32_t code) { chip::reg_poke(HKD_AUD_FS_CONTROL, 4u << 7 | code << 12); }
  // The I2S input's element and width (2 or 4 bytes).
  void i2s_input(uint32_t e, uint32_t width) {
    chip::reg_poke(APR_REG_I2S_SEL, e << 24);
    chip::reg_poke(APR_REG_I2S_FMT, 1u << 20 | (width == 4 ? 1u << 18 : 0u));
  }
  void spdif_input(uint32_t e, uint32_t width) {
    chip::reg_poke(APR_REG_SPDIF_SEL, e << 24);
    chip::reg_poke(APR_REG_SPDIF_FMT,
                   (chip::reg_peek(APR_REG_SPDIF_FMT) & APR_PARSER_ENABLE) | 1u << 31 | (width == 4 ? 1u << 14 : 0u));
  }

  void msg(uint32_t word, std::vector<uint32_t> payload = {}) {
    payload.resize(APR_PAYLOAD_WORDS);
    HkCpu cpu;
    IntsOff off;
    EXPECT_EQ(HkiApr_ParseMsg(info(), word, payload.data()), 0u);
  }
  // What the destination's reader takes next, at most `bytes` (0xEE where it takes nothing).
  static std::vector<uint8_t> read(uint32_t bytes) {
    std::vector<uint8_t> out(bytes, 0xEE);
    uint32_t raise4[4] = {};
    out.resize(chip::strmif::read_client(kDst, out.data(), bytes, raise4));
    return out;
  }
  void open_instance(uint32_t i, uint32_t src, uint32_t dst) {
    msg(apr_word(APR_CMD_INIT, i));
    msg(apr_word(APR_CMD_CONNECT_SRC, i, 0, 1), {src});
    msg(apr_word(APR_CMD_CONNECT_DST, i, 0, 1), {dst});
  }
  uint32_t start(uint32_t i) {
    replies().clear();
    msg(apr_word(APR_CMD_START, i));
    EXPECT_EQ(replies().size(), 1u);
    if (replies().empty()) return 0;
    EXPECT_EQ(replies()[0].word, HKD_MSG_PAYLOAD | apr_word(APR_CMD_START, i) | 1u);
    return replies()[0].value;
  }
  void tasklet() {
    HkCpu cpu;
    HKIAPR_PostProcessTasklet(0);
  }
  void preprocess() {
    HkCpu cpu;
    hkd_apr_preprocess(info());
  }
  static const uint8_t* mem(uint32_t bus) { return static_cast<const uint8_t*>(hk_phys_to_virt(bus)); }
  static uint32_t lag(uint32_t e) {
    uint32_t d[8];
    chip::strmif::live(e, d);
    return d[2] & 0xFFFFFF;
  }
};

std::vector<int16_t> stereo16(uint32_t frames, int seed) {
  std::vector<int16_t> v(2 * frames);
  for (uint32_t n = 0; n < v.size(); ++n) v[n] = static_cast<int16_t>((n * 37 + seed * 1001) % 20001 - 10000);
  return v;
}

// ---- Messages -----------------------------------------------------------------------

TEST_F(Apr, StartAnswersItsResultAndTheOffsetBaseFollowsTheLatency) {
  EXPECT_EQ(HkiApr_GetJOffsetBase(info()), 900u);
  msg(apr_word(APR_CMD_INIT, 0));
  msg(apr_word(APR_CMD_INIT, 2));
  EXPECT_EQ(start(0), APR_NO_SOURCE);
  msg(apr_word(APR_CMD_CONNECT_SRC, 2, 0, 1), {kSpdif});
  EXPECT_EQ(start(2), APR_NO_DESTINATION);
  msg(apr_word(APR_CMD_CONNECT_SRC, 0, 0, 1), {kSrc0});
  EXPECT_EQ(start(0), 1u);
  EXPECT_EQ(HkiApr_GetJOffsetBase(info()), 900u - 90 * 16);
  msg(apr_word(APR_CMD_STOP, 0));
  EXPECT_EQ(g_apr.aprStarted, 0u);
  msg(apr_word(APR_CMD_CLOSE, 0));
  msg(apr_word(APR_CMD_CLOSE, 2));
  EXPECT_EQ(g_apr.aprInitialised, 0u);
  EXPECT_EQ(HkiApr_GetJOffsetBase(info()), 900u);
}

TEST_F(Apr, StageSettingsFromMessagesAndRefusedGainControl) {
  msg(apr_word(APR_CMD_INIT, 1));
  msg(apr_word(APR_CMD_SET, 1, 64, 6), {1, static_cast<uint32_t>(-20), 4, 10, 100, 0});
  EXPECT_EQ(g_apr.inst[1].processingFlags, APR_AGC);
  const AGC_REC kept = g_apr.inst[1].agc;
  EXPECT_EQ(kept.threshold, dbtable[20]);
  msg(apr_word(APR_CMD_SET, 1, 64, 6), {0, static_cast<uint32_t>(-20), 0, 10, 100, 0});  // ratio 0
  msg(apr_word(APR_CMD_SET, 1, 64, 6), {0, static_cast<uint32_t>(-98), 4, 10, 100, 0});
  EXPECT_EQ(std::memcmp(&g_apr.inst[1].agc, &kept, sizeof kept), 0);
  EXPECT_EQ(g_apr.inst[1].processingFlags, APR_AGC);
  // Tone and loudness in one message; the equaliser's pre-attenuation goes
  // to the bands up to the first that is on.
  msg(apr_word(APR_CMD_SET, 1, 2, 11), {1, 1, 3, 0, 6, 0, 1, 0, static_cast<uint32_t>(-2), 100, 10000});
  EXPECT_EQ(g_apr.inst[1].processingFlags, APR_AGC | APR_TONE | APR_LOUDNESS);
  EXPECT_EQ(g_apr.inst[1].tone.bass, 6);
  EXPECT_EQ(g_apr.inst[1].tone.treble, 3);
  EXPECT_EQ(g_apr.inst[1].tone.level, -2);
  std::vector<uint32_t> eq(APR_PAYLOAD_WORDS);
  eq[0] = 1;
  for (uint32_t b = 0; b < 5; ++b) eq[4 * b + 1] = b < 2 ? 6 : 0, eq[4 * b + 2] = 1000, eq[4 * b + 3] = 10;
  eq[21] = static_cast<uint32_t>(-6);
  msg(apr_word(APR_CMD_SET, 1, 8, 22), eq);
  EXPECT_EQ(g_apr.inst[1].peq[2].atten, PEQ_AttenTable[6]);
  EXPECT_EQ(g_apr.inst[1].peq[3].atten, PEQ_AttenTable[0]);
  msg(apr_word(APR_CMD_SET_ENABLED, 1, 0, 1), {APR_PEQ});
  EXPECT_EQ(g_apr.inst[1].processingFlags, APR_PEQ);
}

// ---- Output instances ---------------------------------------------------------------

TEST_F(Apr, PcmMovesInWhole256FrameBlocksAndTheRateChangeRecomputesTheLag) {
  output_rate_code(0);  // 44.1 kHz
  element(kSrc0, 1, 16384, true);
  auto dst = element(kDst, 1, 16384, false);
  i2s_input(kSrc0, 2);
  open_instance(0, kSrc0, kDst);
  ASSERT_EQ(start(0), 1u);
  auto pcm = stereo16(1024, 1);
  input(kSrc0, pcm.data(), 300 * 4);
  tasklet();
  EXPECT_EQ(lag(kSrc0), 44100u * 16 / 250);
  EXPECT_EQ(std::memcmp(mem(dst[0]), pcm.data(), 256 * 4), 0);
  EXPECT_EQ(mem(dst[0])[256 * 4 + 1], 0u) << "a partial block waits";
  input(kSrc0, pcm.data() + 600, 212 * 4);
  output_rate_code(1);
  tasklet();
  EXPECT_EQ(lag(kSrc0), 48000u * 16 / 250);
  EXPECT_EQ(std::memcmp(mem(dst[0]), pcm.data(), 512 * 4), 0);
  EXPECT_EQ(g_apr.inst[0].workFill, 0u);
  // Without a known width the instance waits.
  chip::reg_poke(APR_REG_I2S_FMT, 0);
  input(kSrc0, pcm.data() + 1024, 256 * 4);
  tasklet();
  EXPECT_EQ(mem(dst[0])[512 * 4 + 1] | mem(dst[0])[512 * 4 + 3], 0u);
}

// A destination whose reader streams from its start on goes round its ring
// before any sound comes (the decoder's first frame may come a second after
// the start): the first block is written where the reader is, after a
// quarter of the buffer's silence (more than the lag the validation would
// have kept), so that the reader hears the sound that much later, whatever
// the time between the start and the sound.
TEST_F(Apr, TheFirstBlockGoesAQuarterBufferAheadOfTheReaderOfAStreamingDestination) {
  element(kSrc0, 1, 16384, true);
  auto dst = element(kDst, 1, 16384, false, true);
  ASSERT_EQ(lld_strmif_element(kDst)->config.state, VYR_SI_STATE_STREAMING);
  i2s_input(kSrc0, 2);
  open_instance(0, kSrc0, kDst);
  ASSERT_EQ(start(0), 1u);
  tasklet();  // nothing to write yet
  ASSERT_EQ(read(5000).size(), 5000u) << "the reader runs on its own";
  std::memset(hk_phys_to_virt(dst[0]), 0x55, 16384);  // what an earlier lap left
  auto pcm = stereo16(512, 4);
  input(kSrc0, pcm.data(), 512 * 4);
  tasklet();
  // A quarter of the buffer: more than the lag.
  const uint32_t lead = 16384 / 4;
  ASSERT_LT(g_apr.inst[0].fifoLagBytes, lead);
  const std::vector<uint8_t> quiet = read(lead);
  ASSERT_EQ(quiet.size(), lead);
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), 0), static_cast<long>(lead)) << "silence first";
  const std::vector<uint8_t> heard = read(512 * 4);
  ASSERT_EQ(heard.size(), 512u * 4);
  EXPECT_EQ(std::memcmp(heard.data(), pcm.data(), heard.size()), 0) << "then the block";
  EXPECT_EQ(mem(dst[0])[0], 0x55) << "nothing at the buffer's start, behind the reader";
  // The next blocks follow it.
  input(kSrc0, pcm.data() + 2 * 256, 256 * 4);
  tasklet();
  const std::vector<uint8_t> next = read(256 * 4);
  ASSERT_EQ(next.size(), 256u * 4);
  EXPECT_EQ(std::memcmp(next.data(), pcm.data() + 2 * 256, next.size()), 0);
}

// The writing keeps step with the destination's reader: when a pass finds that the reader ran past the end of the
// writing (a late pass, or a late sound), or that the pass would reach round the ring to within an eighth of it
// behind the reader (a reader that fell behind), the reader is met again as at the first block: a quarter of the
// buffer's silence from its place on, then the pass's block; the blocks it passed, or never came to, are not heard.
TEST_F(Apr, AReaderOutOfStepWithTheWritingIsMetAgain) {
  struct Case {
    const char* what;
    uint32_t ran_past;  // bytes the reader reads beyond the writing's end
    uint32_t blocks;    // blocks of 512 frames written while the reader waits
  };
  for (const Case& c :
       {Case{"the reader ran past the writing", 1024, 0}, Case{"the writing came round to the reader", 0, 4}}) {
    SCOPED_TRACE(c.what);
    element(kSrc0, 1, 16384, true);
    auto dst = element(kDst, 1, 16384, false, true);
    i2s_input(kSrc0, 2);
    open_instance(0, kSrc0, kDst);
    ASSERT_EQ(start(0), 1u);
    ASSERT_EQ(read(5000).size(), 5000u);
    std::memset(hk_phys_to_virt(dst[0]), 0x55, 16384);  // what an earlier lap left
    const uint32_t lead = 16384 / 4;
    auto pcm = stereo16(512 * (c.blocks + 2), 6);
    input(kSrc0, pcm.data(), 512 * 4);
    tasklet();  // the first block, met
    const uint32_t past = c.ran_past ? lead + 512 * 4 + c.ran_past : 0;
    ASSERT_EQ(read(past).size(), past);
    for (uint32_t b = 1; b <= c.blocks; ++b) {
      input(kSrc0, pcm.data() + 2 * 512 * b, 512 * 4);
      tasklet();  // still in step: the fourth ends at seven eighths of the ring from the reader
    }
    const uint32_t last = c.blocks + 1;
    input(kSrc0, pcm.data() + 2 * 512 * last, 512 * 4);
    tasklet();
    const std::vector<uint8_t> quiet = read(lead);
    ASSERT_EQ(quiet.size(), lead);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), 0), static_cast<long>(lead)) << "silence from the reader on";
    const std::vector<uint8_t> heard = read(512 * 4);
    ASSERT_EQ(heard.size(), 512u * 4);
    EXPECT_EQ(std::memcmp(heard.data(), pcm.data() + 2 * 512 * last, heard.size()), 0) << "then the pass's block";
    msg(apr_word(APR_CMD_STOP, 0));
    msg(apr_word(APR_CMD_CLOSE, 0));
    for (uint32_t e : {kSrc0, kDst}) si(VYR_SI_ELEMENT_CLEANUP, e);
  }
}

// A pass that came late (the tasklet's thread held up on a busy host) while the input went on: the reader ran past
// the end of the writing, and the pass brings the sound given meanwhile. The writing goes on in time: the bytes whose
// time the reader passed are not heard, the rest follows from the reader's place on, with no silence put in.
TEST_F(Apr, ALatePassGoesOnInTimeFromTheReadersPlace) {
  element(kSrc0, 1, 16384, true);
  element(kDst, 1, 16384, false, true);
  i2s_input(kSrc0, 2);
  open_instance(0, kSrc0, kDst);
  ASSERT_EQ(start(0), 1u);
  ASSERT_EQ(read(5000).size(), 5000u);
  const uint32_t lead = 16384 / 4;
  auto pcm = stereo16(512 + 1536 + 256, 8);
  input(kSrc0, pcm.data(), 512 * 4);
  tasklet();  // the first block, met
  const uint32_t ran_past = 1024;
  ASSERT_EQ(read(lead + 512 * 4 + ran_past).size(), lead + 512 * 4 + ran_past);
  // What came meanwhile: the bytes the reader ran past, and a lead's worth more.
  const int16_t* late = pcm.data() + 2 * 512;
  input(kSrc0, late, 1536 * 4);
  tasklet();
  const std::vector<uint8_t> heard = read(1536 * 4 - ran_past);
  ASSERT_EQ(heard.size(), 1536u * 4 - ran_past);
  EXPECT_EQ(std::memcmp(heard.data(), reinterpret_cast<const uint8_t*>(late) + ran_past, heard.size()), 0)
      << "the late pass from the reader's place on, no silence";
  input(kSrc0, late + 2 * 1536, 256 * 4);
  tasklet();  // in step again
  const std::vector<uint8_t> next = read(256 * 4);
  ASSERT_EQ(next.size(), 256u * 4);
  EXPECT_EQ(std::memcmp(next.data(), late + 2 * 1536, next.size()), 0) << "the next block follows it";
}

TEST_F(Apr, TwoInstancesOnOneDestinationMakeOneFourChannelStream) {
  element(kSrc0, 1, 16384, true);
  element(kSrc1, 1, 16384, true);
  auto dst = element(kDst, 1, 32768, false);
  // Both are 16-bit: instance 0 on the I2S input, instance 1 on S/PDIF.
  i2s_input(kSrc0, 2);
  spdif_input(kSrc1, 2);
  open_instance(0, kSrc0, kDst);
  open_instance(1, kSrc1, kDst);
  std::vector<uint32_t> eq(APR_PAYLOAD_WORDS);
  eq[0] = 1;
  for (uint32_t b = 0; b < 5; ++b) eq[4 * b + 1] = 6;
  eq[1] = 0, eq[2] = 2000, eq[3] = 10, eq[4] = 64;
  msg(apr_word(APR_CMD_SET, 1, 8, 22), eq);
  ASSERT_EQ(start(0), 1u);
  ASSERT_EQ(start(1), 3u);
  EXPECT_EQ(g_apr.inst[0].channels, 4u);
  EXPECT_EQ(g_apr.inst[1].sharesDestination, 1u);
  auto a = stereo16(512, 2), b = stereo16(512, 3);
  input(kSrc0, a.data(), 512 * 4);
  input(kSrc1, b.data(), 512 * 4);
  tasklet();
  PEQ_BAND ref{};
  PEQInit(&ref, 0, 2000, 10, 64, 0);
  auto want = b;
  PEQProc(&ref, want.data(), want.data(), 512 * 4, 2, 48000, 2, 0, 0);
  ASSERT_NE(want, b);
  const auto* out = reinterpret_cast<const int16_t*>(mem(dst[0]));
  for (uint32_t n = 0; n < 512; ++n) {
    ASSERT_EQ(out[4 * n], a[2 * n]) << n;
    ASSERT_EQ(out[4 * n + 1], a[2 * n + 1]) << n;
    ASSERT_EQ(out[4 * n + 2], want[2 * n]) << n;
    ASSERT_EQ(out[4 * n + 3], want[2 * n + 1]) << n;
  }
  // The four-channel lag: validated once 2 x 3072 bytes have arrived.
  EXPECT_EQ(g_apr.inst[0].fifoLagBytes, 3072u);
  EXPECT_EQ(g_apr.inst[0].dst.validated, 0u);
  input(kSrc0, a.data(), 512 * 4);
  tasklet();
  EXPECT_EQ(g_apr.inst[0].dst.validated, 1u);
}

// With bass management instance 0 runs four channels: its stereo input
// widened, the subwoofer in channel 2 and channel 3 silent.
TEST_F(Apr, BassManagementMakesFourChannelsWithTheSubwooferInChannelTwo) {
  element(kSrc0, 1, 16384, true);
  auto dst = element(kDst, 1, 16384, false);
  i2s_input(kSrc0, 2);
  open_instance(0, kSrc0, kDst);
  msg(apr_word(APR_CMD_SET, 0, 32, 4), {1, 2, 0x7FFFFFFF, 0x7FFFFFFF});
  ASSERT_EQ(start(0), 1u);
  EXPECT_EQ(g_apr.inst[0].channels, 4u);
  auto pcm = stereo16(512, 5);
  input(kSrc0, pcm.data(), 512 * 4);
  tasklet();
  std::vector<int16_t> want(4 * 512);
  for (uint32_t n = 0; n < 512; ++n) want[4 * n] = pcm[2 * n], want[4 * n + 1] = pcm[2 * n + 1];
  LRS_REC ref{};
  ASSERT_EQ(LRSInit(&ref, 2, 0x7FFFFFFF, 0x7FFFFFFF), 0);
  ASSERT_EQ(LRSProc(&ref, want.data(), want.data(), 512 * 8, 2, 48000, 4, 0, 2), 0);
  EXPECT_EQ(std::memcmp(mem(dst[0]), want.data(), 512 * 8), 0);
  const auto* out = reinterpret_cast<const int16_t*>(mem(dst[0]));
  int sub = 0;
  for (uint32_t n = 0; n < 512; ++n) {
    ASSERT_EQ(out[4 * n + 3], 0) << n;
    sub |= out[4 * n + 2];
  }
  EXPECT_NE(sub, 0);
}

TEST_F(Apr, ALongStallOverrunsNothingTheRestComesNextPass) {
  const uint32_t frames = 24 * 1024;  // 96 KiB of input
  element(kSrc0, 1, 128 * 1024, true);
  auto dst = element(kDst, 1, 128 * 1024, false);
  i2s_input(kSrc0, 2);
  open_instance(0, kSrc0, kDst);
  ASSERT_EQ(start(0), 1u);
  auto pcm = stereo16(frames, 4);
  input(kSrc0, pcm.data(), frames * 4);
  tasklet();
  EXPECT_EQ(g_apr.inst[0].src.prev_pos - g_apr.inst[0].src.start, APR_WORK_BYTES);
  EXPECT_EQ(mem(dst[0])[APR_WORK_BYTES + 1], 0u);
  EXPECT_EQ(g_apr.work[1][0] | g_apr.work[1][APR_WORK_BYTES - 1], 0u);
  tasklet();
  EXPECT_EQ(std::memcmp(mem(dst[0]), pcm.data(), frames * 4), 0);
}

// The pass count, busy time and counter increases of each full second.
TEST_F(Apr, LoadStatisticsCloseEverySecond) {
  msg(apr_word(APR_CMD_INIT, 0));  // initialised, not started: no scheduled passes
  tasklet();
  chip::reg_poke(APR_REG_COUNTERS, chip::reg_peek(APR_REG_COUNTERS) + 100);
  chip::reg_poke(APR_REG_COUNTERS + 20, chip::reg_peek(APR_REG_COUNTERS + 20) + 7);
  pc::advance(600ull * 1000000);
  tasklet();
  EXPECT_EQ(g_apr.load.passes, 0u);
  EXPECT_EQ(g_apr.load_elapsed_us, 600000u);
  pc::advance(400ull * 1000000);
  tasklet();
  EXPECT_EQ(g_apr.load.passes, 3u);
  EXPECT_EQ(g_apr.load.busy_us, 0u);
  EXPECT_EQ(g_apr.load.counters[0], 100u);
  EXPECT_EQ(g_apr.load.counters[5], 7u);
  EXPECT_EQ(g_apr.load_passes, 0u);
  EXPECT_EQ(g_apr.load_elapsed_us, 0u);
}

// ---- The broadcast's sound, its path held and let go ----------------------------------------------------

// The set's broadcast path: the decoding engine reads an AC-3 elementary
// stream and, its sync on, feeds the PCM in real time into input FIFO 2,
// which writes 32-bit samples into the post-processing's source ring;
// instance 0 moves them in blocks into its destination ring, whose reader
// streams on its own: the primary audio processor, which reads it at its
// unpacked 16-bit resolution into output FIFO A as the speakers' output
// (I2S out 1 on DAC A at 48 kHz, through mixer 1 and the port A chain)
// plays it. Both rings are of 64 KiB, as the stream manager makes them; the
// instance's tasklet runs every 8 ms of the manual clock, as the firmware's
// scheduler runs it. The sound is the fixture step's: ffmpeg's AC-3 (192 kb/s) of
// two tones, 80 Hz and 8 kHz at a tenth of full scale each, 80 s long, and
// ffmpeg's decode of it.
std::vector<uint32_t> g_speakers;  // what the speakers' output emitted

void speakers(chip::audio::Output, const uint32_t* frames, uint32_t count, uint32_t, void*) {
  g_speakers.insert(g_speakers.end(), frames, frames + count);
}

class AprBroadcast : public Apr {
 protected:
  static constexpr uint32_t kRing = 64 * 1024, kEsWriter = 40, kEsReader = 41;
  static constexpr uint64_t kMs = 1000000;
  void SetUp() override {
    Apr::SetUp();
    if (HasFatalFailure()) return;
    g_speakers.clear();
    es_ = file(VYR_APR_FIXTURE_DIR "/tones.ac3");
    const std::vector<uint8_t> pcm = file(VYR_APR_FIXTURE_DIR "/tones.pcm");
    want_.resize(pcm.size() / 4);
    std::memcpy(want_.data(), pcm.data(), want_.size() * 4);
    ASSERT_GT(want_.size(), 48000u * 79) << "ffmpeg's decode: 80 s at 48 kHz";
    // The stream in one buffer behind the decoder's input FIFO, all of it written.
    const uint32_t at = vidmem(static_cast<uint32_t>(es_.size()) + 4096);
    std::memcpy(hk_phys_to_virt(at), es_.data(), es_.size());
    const uint32_t end = at + static_cast<uint32_t>(es_.size()) + 4096;
    const uint32_t w[8] = {
        at + static_cast<uint32_t>(es_.size()), vyrsi::kC2S, kEsReader << 25 | vyrsi::kLinkEnable, at, end, 0, 0, 0};
    const uint32_t r[8] = {at, 0, kEsWriter << 25 | vyrsi::kLinkEnable, at, end, 0, 0, 0};
    chip::strmif::set_live(kEsWriter, w);
    chip::strmif::set_live(kEsReader, r);
    chip::reg_write(VyrSiEnableReg(kEsReader), VyrSiElementBit(kEsWriter) | VyrSiElementBit(kEsReader));
    // The rings: the source written by input FIFO 2, the destination streaming from the start on.
    element(kSrc0, 1, kRing, true);
    element(kDst, 1, kRing, false, true);
    open_instance(0, kSrc0, kDst);
    ASSERT_EQ(start(0), 1u);
    chip::audio::set_output_sink(chip::audio::Output::kI2sOut1, speakers, nullptr);
    chip::reg_write(0x3504, kSrc0 << 24);                     // input FIFO 2's element
    chip::reg_write(0x2648, 1u << 21 | 1u << 20 | 2u << 18);  // it runs, 32-bit samples
    chip::reg_write(0x342C, kEsReader << 24);                 // the decoder's input
    chip::reg_write(0x3430, kDst);                            // AP 1 reads the destination
    chip::reg_write(0x2404, 2u << 24);                        // FIFO A AP 1's; mixer 1 and port A hear AP 1
    chip::reg_write(0x2770, 1u << 21);                        // DAC A at 48 kHz
    chip::reg_write(0x2784, 0xFu << 7);
    chip::reg_write(0x2444, 1u << 0);
    chip::reg_write(0x24A8, 1u << 2);  // the decoder's sync
    // FIFO A on, AP 1 runs at its unpacked 16-bit resolution, the decoder runs on the elementary stream.
    chip::reg_write(0x240C, 1u << 27 | 1u << 16 | 3u | 1u << 18 | 1u << 19);
  }
  void TearDown() override {
    chip::audio::set_output_sink(chip::audio::Output::kI2sOut1, nullptr, nullptr);
    chip::audio::hold(false);
    Apr::TearDown();
  }
  // The clock on by `ms`, a millisecond at a time, the tasklet at every 8 ms of it unless held.
  void run_for(uint64_t ms) {
    for (uint64_t t = 0; t < ms; ++t) {
      pc::advance(kMs);
      if (++ms_ % 8 == 0 && !tasklet_held_) tasklet();
    }
  }
  // Whether `count` frames of what the speakers emitted from `at` on are ffmpeg's decode, each sample within 1 LSB,
  // from some frame of it on: the places where their first 4096 frames line up (two tones repeat every 600 frames,
  // so a few may), each tried whole. The largest difference of the best place in *worst.
  bool decode_heard(size_t at, size_t count, int* worst) const {
    *worst = INT32_MAX;
    auto within_1 = [](uint32_t a, uint32_t b) {
      return std::abs(static_cast<int16_t>(a) - static_cast<int16_t>(b)) <= 1 &&
             std::abs(static_cast<int16_t>(a >> 16) - static_cast<int16_t>(b >> 16)) <= 1;
    };
    for (size_t o = 0; o + count <= want_.size(); ++o) {
      size_t i = 0;
      while (i < 4096 && within_1(g_speakers[at + i], want_[o + i])) ++i;
      if (i < 4096) continue;
      const std::vector<uint32_t> piece(want_.begin() + static_cast<std::ptrdiff_t>(o),
                                        want_.begin() + static_cast<std::ptrdiff_t>(o + count));
      *worst = std::min(*worst, pcmtest::max_difference(g_speakers, at, piece, count));
      if (*worst <= 1) return true;
    }
    return false;
  }
  std::vector<uint8_t> es_;
  std::vector<uint32_t> want_;
  uint64_t ms_ = 0;
  bool tasklet_held_ = false;
};

// Each hold leaves the post-processing's writing somewhere else against the processor's reader; the sound is the
// decode again 0.3 s after each (a quarter second looked at), and for the whole minute after the last.
TEST_F(AprBroadcast, AfterItsPathWasHeldTheSpeakersPlayAMinuteOfTheDecodeWithin1Lsb) {
  run_for(3000);
  ASSERT_GT(chip::audio_decoder::stats().decoded, 80u);
  int worst = 0;
  ASSERT_GT(g_speakers.size(), 2u * 48000);
  EXPECT_TRUE(decode_heard(g_speakers.size() - 12000, 12000, &worst)) << "before any hold, worst " << worst;
  // The path held as a busy host holds the threads that run it: the audio block (the decoder, the processor and the
  // outputs), the post-processing's tasklet, or both.
  enum Held { kBlock = 1, kTasklet = 2, kBoth = 3 };
  const struct {
    Held held;
    uint64_t ms;
  } holds[] = {{kBlock, 100}, {kTasklet, 153}, {kBoth, 206},    {kBlock, 259}, {kTasklet, 312},
               {kBoth, 365},  {kBlock, 418},   {kTasklet, 471}, {kBoth, 524}};
  for (const auto& h : holds) {
    chip::audio::hold(h.held & kBlock);
    tasklet_held_ = h.held & kTasklet;
    run_for(h.ms);
    chip::audio::hold(false);
    tasklet_held_ = false;
    run_for(300);
    const size_t from = g_speakers.size();
    run_for(250);
    EXPECT_TRUE(decode_heard(from, 12000, &worst))
        << "after holding " << h.held << " for " << h.ms << " ms, worst " << worst;
  }
  // Then a minute, without a channel change or a restart of anything.
  const size_t from = g_speakers.size();
  run_for(60000);
  ASSERT_GE(g_speakers.size(), from + 60u * 48000);
  EXPECT_TRUE(decode_heard(from, 60u * 48000, &worst)) << "the minute after the holds, worst " << worst;
  EXPECT_EQ(chip::audio_decoder::stats().failed, 0u);
  EXPECT_EQ(chip::audio::fifo_lost(2), 0u);
}

// ---- Pre-processing ------------------------------------------------------------------

// The S/PDIF input delivers each pair of 16-bit subframes as one word, the
// first in the high half.
std::vector<uint32_t> words(const std::vector<uint8_t>& bytes, bool shifted) {
  std::vector<uint16_t> h(bytes.size() / 2 + (shifted ? 1 : 0));
  std::memcpy(h.data() + (shifted ? 1 : 0), bytes.data(), bytes.size() / 2 * 2);
  std::vector<uint32_t> w(h.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint32_t>(h[2 * i]) << 16 | h[2 * i + 1];
  return w;
}

class AprPre : public Apr {
 protected:
  void SetUp() override {
    Apr::SetUp();
    element(kSpdif, 1, 64 * 1024, true);
    decoder_ = element(kDecoder, 8, 4096, false);
    spdif_input(kSpdif, 2);
    open_instance(2, kSpdif, kDecoder);
    ASSERT_EQ(start(2), 4u);
    spdif_ = file(VYR_APR_FIXTURE_DIR "/bursts.spdif");
    ac3_ = file(VYR_APR_FIXTURE_DIR "/frames.ac3");
    ASSERT_GT(spdif_.size(), 6u * 6144);
    ASSERT_GT(ac3_.size(), 6u * 768);
  }
  void feed(const std::vector<uint32_t>& w) {
    input(kSpdif, w.data(), static_cast<uint32_t>(w.size() * 4));
    preprocess();
  }
  // The decoder's input buffers in ring order.
  std::vector<uint8_t> decoder_bytes(uint32_t n) {
    std::vector<uint8_t> out;
    for (uint32_t b : decoder_) out.insert(out.end(), mem(b), mem(b) + 4096);
    out.resize(n);
    return out;
  }
  std::vector<uint32_t> decoder_;
  std::vector<uint8_t> spdif_, ac3_;
};

TEST_F(AprPre, TheBurstsYieldTheAc3FramesByteExactInEitherAlignment) {
  for (bool shifted : {false, true}) {
    SCOPED_TRACE(shifted ? "one subframe late" : "aligned");
    if (shifted) {
      msg(apr_word(APR_CMD_STOP, 2));
      for (uint32_t b : decoder_) std::memset(hk_phys_to_virt(b), 0, 4096);
      ASSERT_EQ(start(2), 4u);
    }
    const uint32_t bursts = 6;
    std::vector<uint8_t> in(spdif_.begin(), spdif_.begin() + bursts * 6144);
    auto w = words(in, shifted);
    // In three pieces, one of them cut inside a frame.
    feed({w.begin(), w.begin() + 700});
    feed({w.begin() + 700, w.begin() + 5000});
    feed({w.begin() + 5000, w.end()});
    std::vector<uint8_t> want(ac3_.begin(), ac3_.begin() + bursts * 768);
    EXPECT_EQ(decoder_bytes(static_cast<uint32_t>(want.size())), want);
    EXPECT_EQ(g_apr.inst[2].parser.last_type, 1u);
    EXPECT_EQ(g_apr.inst[2].parser.resets, 0u);
  }
}

TEST_F(AprPre, ABurstOfAnotherTypeIsSkippedWhole) {
  std::vector<uint8_t> other(spdif_.begin(), spdif_.begin() + 6144);
  other[4] = 3;  // Pc: data type 3, the AC-3 frame as its payload
  std::vector<uint8_t> in = other;
  in.insert(in.end(), spdif_.begin() + 6144, spdif_.begin() + 2 * 6144);
  feed(words(in, false));
  std::vector<uint8_t> want(ac3_.begin() + 768, ac3_.begin() + 2 * 768);
  EXPECT_EQ(decoder_bytes(768), want);
}

TEST_F(AprPre, SilenceResetsTheDecoderOnceNotAgainBeforeABurst) {
  chip::reg_poke(APR_REG_SPDIF_FMT, chip::reg_peek(APR_REG_SPDIF_FMT) | APR_PARSER_ENABLE);
  feed(words(std::vector<uint8_t>(spdif_.begin(), spdif_.begin() + 6144), false));
  const uint32_t filled_pos = g_apr.inst[2].dst.pos;
  ASSERT_NE(filled_pos, decoder_[0]);
  std::vector<uint32_t> quiet(6176 / 4, 0);
  feed(quiet);  // the frame's own padding counted too: past the limit now
  EXPECT_EQ(g_apr.inst[2].parser.resets, 1u);
  EXPECT_EQ(g_apr.inst[2].dst.pos, decoder_[0]);
  EXPECT_NE(chip::reg_peek(APR_REG_SPDIF_FMT) & APR_PARSER_ENABLE, 0u);
  feed(std::vector<uint32_t>(20000, 0));
  EXPECT_EQ(g_apr.inst[2].parser.resets, 1u);
  // A burst: its padding after the frame (5368 bytes) counts, and the
  // 6177th byte resets again.
  feed(words(std::vector<uint8_t>(spdif_.begin() + 6144, spdif_.begin() + 2 * 6144), false));
  feed(std::vector<uint32_t>(202, 0));
  EXPECT_EQ(g_apr.inst[2].parser.hunt_bytes, 5368u + 808);
  EXPECT_EQ(g_apr.inst[2].parser.resets, 1u);
  feed(std::vector<uint32_t>(1, 0));
  EXPECT_EQ(g_apr.inst[2].parser.resets, 2u);
}

}  // namespace
