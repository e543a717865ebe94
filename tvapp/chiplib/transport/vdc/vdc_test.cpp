// The video decoder's control side on the host board: the kernel decoder
// host's parser is replaced by a responder that records every decoder
// message and answers the requests a test scripts; the overlay's source
// link is a recorded stand-in answering from the journal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

struct Message {
  uint32_t word;
  std::vector<uint32_t> payload;
  uint32_t opcode() const { return VdcMessageOpcode(word); }
  uint32_t arg() const { return word & 0x1F; }
};

struct Responder {
  std::mutex mutex;
  std::vector<Message> log;
  std::map<uint32_t, std::vector<uint32_t>> replies;  // opcode -> reply payload
};
Responder& responder() {
  static Responder r;
  return r;
}

std::vector<Message> messages() {
  std::lock_guard<std::mutex> g(responder().mutex);
  return responder().log;
}
std::vector<uint32_t> opcodes() {
  std::vector<uint32_t> out;
  for (const Message& m : messages()) out.push_back(m.opcode());
  return out;
}
void clear_log() {
  std::lock_guard<std::mutex> g(responder().mutex);
  responder().log.clear();
}
void script_reply(uint32_t opcode, std::vector<uint32_t> payload) {
  std::lock_guard<std::mutex> g(responder().mutex);
  responder().replies[opcode] = std::move(payload);
}

}  // namespace

// Every decoder message is recorded; a request (a reply slot in its word)
// whose opcode has a scripted reply is answered, any other stays unanswered.
extern "C" uint32_t __wrap__Z19HKI_ParseVDCCommandP19tag_HKD_DEVICE_INFOjPj(tag_HKD_DEVICE_INFO* info, uint32_t word,
                                                                            uint32_t* payload) {
  const uint32_t length = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
  std::vector<uint32_t> reply;
  bool answer = false;
  {
    std::lock_guard<std::mutex> g(responder().mutex);
    responder().log.push_back({word & ~kHkdSlotMask, std::vector<uint32_t>(payload, payload + length)});
    auto it = responder().replies.find(VdcMessageOpcode(word));
    if ((word & kHkdSlotMask) && it != responder().replies.end()) {
      answer = true;
      reply = it->second;
    }
  }
  if (answer) {
    const auto n = static_cast<uint32_t>(reply.size());
    const uint32_t reply_word = (word & 0x7FFFFFE0u) | (n ? kHkdPayloadFlag | n : 0u);
    hkd_put_lld_message(info, reply_word, n ? reply.data() : nullptr);
  }
  return 0;
}

// The overlay's source link, for the tests' stand-in overlay handles:
// recorded in the journal (the overlay's own tests hold the real one).
extern "C" int __wrap__Z11Ovl_ConnectPvjS_j(HWL_HANDLE overlay, uint32_t component, HWL_HANDLE source,
                                            uint32_t instance) {
  return steps::step("Ovl_Connect", overlay, component, source, instance);
}
extern "C" int __wrap__Z14Ovl_DisconnectPvjS_(HWL_HANDLE overlay, uint32_t component, HWL_HANDLE source) {
  return steps::step("Ovl_Disconnect", overlay, component, source);
}

namespace {

void no_sleep(uint32_t) {}

// Callers asleep on the reply events of the decoder's requests.
uint32_t reply_waiters() {
  HkCpu cpu;
  uint32_t n = 0;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    const lld_event_entry& e = lld_event_table()[i];
    if (e.state != -1 && (e.key & 0xFFFFFF00u) == HkdReplyEventKey(HWL_VDC << 8)) n += e.wq.sleepers;
  }
  return n;
}

template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

HWL_HANDLE overlay(uint32_t v) { return reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(v)); }

class VdcBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(responder().mutex);
      responder().log.clear();
      responder().replies.clear();
    }
    steps::clear();
    VyrCore_HostSetSleeper(no_sleep);
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    ASSERT_EQ(Hwl_Open(0, &ctx_), 0) << console_.text();
    block_ = Vdc_ChipBlock(ctx_->frame);
    clear_log();
    steps::clear();
  }
  void TearDown() override {
    if (!m_) return;
    while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
    VyrCore_Terminate();
    Os_Initialize(0);
    VyrCore_HostForgetCore();
    VyrCore_HostSetSleeper(nullptr);
    m_.reset();
  }
  HWL_HANDLE open(uint32_t name, int* exists = nullptr) {
    HWL_HANDLE h = nullptr;
    int e = 7;
    EXPECT_EQ(HwlVdc_Open(&h, ctx_, name, HWL_MODE_SHARED, &e), 0) << name;
    if (exists) *exists = e;
    return h;
  }

  ostest::ConsoleCapture console_;
  std::unique_ptr<vyrtest::TestMachine> m_;
  HwlProcessContext* ctx_ = nullptr;
  HwlVdcChipBlock* block_ = nullptr;
};

TEST_F(VdcBoard, StartOfAPathAsTheHostSeesIt) {
  int exists = 7;
  HWL_HANDLE h = open(0, &exists);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(exists, 0);
  const std::vector<Message> m = messages();
  ASSERT_GE(m.size(), 1u);
  EXPECT_EQ(m[0].opcode(), VDC_INITIALIZE);
  EXPECT_EQ(VdcMessageInstance(m[0].word), 0u);
  EXPECT_EQ(m[0].payload, std::vector<uint32_t>{0x0001});
  const std::vector<uint32_t> open_sequence = {42, 0, 52, 53, 28, 39, 26, 12, 13, 16, 18, 43, 44, 33, 34, 35, 37, 46};
  EXPECT_EQ(opcodes(), open_sequence);
  EXPECT_EQ(m[2].payload, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(m[5].payload, std::vector<uint32_t>{1024});
  EXPECT_EQ(m[6].arg(), 1u) << "synchronisation on";
  EXPECT_EQ(m[11].payload, std::vector<uint32_t>{0x160004F2});
  EXPECT_EQ(m[12].payload, std::vector<uint32_t>{15});
  EXPECT_EQ(m[17].payload, std::vector<uint32_t>{0});
  EXPECT_EQ(block_->instance[0].open_count, 1u);
  EXPECT_EQ(block_->powered[0], 1u);

  clear_log();
  HWL_HANDLE again = open(0, &exists);
  EXPECT_EQ(again, h);
  EXPECT_EQ(exists, 1);
  EXPECT_TRUE(messages().empty()) << "a second shared open sends nothing";
  EXPECT_EQ(block_->instance[0].open_count, 2u);

  EXPECT_EQ(HwlVdc_SetStreamType(h, 0x400001), 0);
  EXPECT_EQ(HwlVdc_SetStreamType(h, 0x200000), 4);
  ASSERT_EQ(opcodes(), std::vector<uint32_t>{VDC_ENABLE_PES_PARSER});

  clear_log();
  ASSERT_EQ(HwlVdc_Connect(h, HWL_OVL, overlay(0x50)), 0);
  EXPECT_EQ(HwlVdc_Start(h, HWL_VDC_IMMEDIATE), HWL_ERROR_NOT_CONNECTED) << "no stream interface yet";
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Vdc_Connect(h, 128), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(Vdc_Connect(h, 9), 0);
  EXPECT_EQ(Vdc_Connect(h, 9), HWL_VDC_ERROR_CONNECTION_LIMIT);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].opcode(), VDC_CONNECT_SI);
  EXPECT_EQ(messages()[0].payload, std::vector<uint32_t>{9});

  clear_log();
  ASSERT_EQ(HwlVdc_Start(h, HWL_VDC_IMMEDIATE), 0);
  EXPECT_EQ(HwlVdc_Start(h, HWL_VDC_IMMEDIATE), 0) << "already decoding";
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].opcode(), VDC_START);
  EXPECT_EQ(messages()[0].arg(), 0u);
  EXPECT_EQ(Vdc_Disconnect(h), HWL_VDC_ERROR_DECODING);
  EXPECT_EQ(HwlVdc_Disconnect(h, HWL_OVL, overlay(0x50)), HWL_VDC_ERROR_DECODING) << "the last overlay stays";

  // The host never confirms the stop at the end of the picture: after
  // 250 ms the decoder is stopped at once.
  clear_log();
  script_reply(VDC_STOP_IMMEDIATE, {});
  std::atomic<int> result{-1};
  std::thread stopper([&] { result = HwlVdc_Stop(h); });
  const bool asleep = eventually([] { return reply_waiters() == 1; });
  if (asleep) {
    pc::advance(249'000'000);
    EXPECT_EQ(result.load(), -1) << "still waiting at 249 ms";
    pc::advance(1'000'000);
  }
  const bool ended = eventually([&] { return result.load() != -1; });
  if (!ended) pc::advance(60'000'000'000);
  stopper.join();
  ASSERT_TRUE(asleep && ended);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(opcodes(), (std::vector<uint32_t>{VDC_STOP_PLAYBACK, VDC_STOP_IMMEDIATE}));
  EXPECT_EQ(block_->instance[0].decoding, 0u);

  clear_log();
  EXPECT_EQ(HwlVdc_Stop(h), 0);
  EXPECT_TRUE(messages().empty()) << "not decoding";
  ASSERT_EQ(Vdc_Disconnect(h), 0);
  ASSERT_EQ(HwlVdc_Disconnect(h, HWL_OVL, overlay(0x50)), 0);
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_DISCONNECT_SI});
  EXPECT_EQ(steps::count("Ovl_Connect"), 1u);
  EXPECT_EQ(steps::count("Ovl_Disconnect"), 1u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
  EXPECT_EQ(block_->instance[0].open_count, 1u) << "the kernel's clean-up counts the close";
  ASSERT_EQ(HwlVdc_Close(h), 0);
  EXPECT_EQ(block_->instance[0].open_count, 0u);
  EXPECT_EQ(block_->powered[0], 0u);
  EXPECT_EQ(HwlVdc_Close(h), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(VdcBoard, ObserverAndPlainOpensOfOneGroupExcludeEachOther) {
  HWL_HANDLE plain = open(1);
  HWL_HANDLE h = nullptr;
  int exists = 0;
  EXPECT_EQ(HwlVdc_Open(&h, ctx_, HWL_VDC_OBSERVER_0, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_OBSERVER_CONFLICT);
  ASSERT_EQ(HwlVdc_Close(plain), 0);
  HWL_HANDLE observer = open(HWL_VDC_OBSERVER_0);
  EXPECT_EQ(block_->observer[0], 1u);
  EXPECT_EQ(HwlVdc_Open(&h, ctx_, 1, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_OBSERVER_CONFLICT);
  EXPECT_EQ(HwlVdc_Open(&h, ctx_, 10, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_INVALID_NAME);
  clear_log();
  HWL_HANDLE other = open(HWL_VDC_OBSERVER_1);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0].opcode(), VDC_INITIALIZE) << "group 1 starts up on its own";
  EXPECT_EQ(VdcMessageInstance(messages()[0].word), 4u);
  EXPECT_EQ(messages()[0].payload, std::vector<uint32_t>{0x0203});
  EXPECT_EQ(HwlVdc_Open(&h, ctx_, HWL_VDC_OBSERVER_0, HWL_MODE_EXCLUSIVE, &exists), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(block_->instance[0].open_count, 1u) << "refusals change nothing";
  ASSERT_EQ(HwlVdc_Close(observer), 0);
  ASSERT_EQ(HwlVdc_Close(other), 0);
}

TEST_F(VdcBoard, RefusedRequestsSendNothing) {
  HWL_HANDLE h = open(2);
  ASSERT_EQ(HwlVdc_Connect(h, HWL_OVL, overlay(0x60)), 0);
  EXPECT_EQ(HwlVdc_Connect(h, HWL_DISP, overlay(0x61)), HWL_ERROR_BAD_ARGUMENT);
  clear_log();
  EXPECT_EQ(HwlVdc_Close(h), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(block_->instance[2].open_count, 1u);
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_MUTE_P_FRAMES, 101), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, 11, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, 0, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVdc_Start(h, 0), HWL_ERROR_NOT_CONNECTED) << "no stream interface";
  EXPECT_EQ(HwlVdc_Start(h, 4), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_PlayFast(h, 0), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_PlayFast(h, 33), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_SelectFrames(h, 1029), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_WriteData(h, reinterpret_cast<const uint32_t*>("abcdefgh"), 6), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(messages().empty());

  EXPECT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_MUTE_P_FRAMES, 255), 0);
  EXPECT_EQ(HwlVdc_PlayFast(h, 32), 0);
  EXPECT_EQ(HwlVdc_SelectFrames(h, HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY), 0);
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_DECODE_BEHIND_SCAN, 1), 0);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].opcode(), VDC_MUTE_P_FRAMES);
  EXPECT_EQ(m[0].payload, std::vector<uint32_t>{255});
  EXPECT_EQ(m[1].opcode(), VDC_SET_SPEED_FAST);
  EXPECT_EQ(m[1].arg(), 31u);
  EXPECT_EQ(m[2].payload, std::vector<uint32_t>{1027});
  EXPECT_EQ(m[3].opcode(), VDC_DECODE_BEHIND_SCAN);
  EXPECT_EQ(m[3].arg(), 1u);
  ASSERT_EQ(HwlVdc_Disconnect(h, HWL_OVL, overlay(0x60)), 0);
  EXPECT_EQ(HwlVdc_Disconnect(h, HWL_OVL, overlay(0x60)), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(Vdc_Disconnect(h), HWL_ERROR_NOT_CONNECTED);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, TrickPlayListsPackTwoEntriesAWordAndAreBounded) {
  HWL_HANDLE h = open(0);
  HwlVdcPictureBuffers c = {4, 720, 576, 720, 576, 0x1000, 0};
  uint32_t alignment = 0;
  ASSERT_EQ(HwlVdc_GetFrameStoreSize(h, &c, &c.size, &alignment), 0);
  ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), 0);
  std::vector<HwlVdcTrickEntry> list(63, HwlVdcTrickEntry{{1, 2, 3}});
  list[1] = {{3, 0, 1}};
  list[2] = {{2, 2, 1}};
  clear_log();
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 3, 2, 0, list.data()), 0);
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 3, list.data()), 0);
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 63, list.data()), HWL_ERROR_VDC_RANGE) << "more than the payload holds";
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 4, 1, 3, list.data()), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 3, 3, list.data()), HWL_ERROR_BAD_PARAMETER);
  list[0].index[2] = 4;
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 3, list.data()), HWL_ERROR_VDC_RANGE);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].opcode(), VDC_TRICK_PLAY);
  EXPECT_EQ(m[0].payload, std::vector<uint32_t>{2u << 28 | 3u << 24});
  EXPECT_EQ(m[1].payload,
            (std::vector<uint32_t>{1u << 31 | 1u << 28 | 1u << 24 | 0x123u << 12 | 0x301u, 1u << 30 | 0x221u << 12}));
  std::vector<HwlVdcTrickEntry> longest(62, HwlVdcTrickEntry{{0, 1, 2}});
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 0, 0, 62, longest.data()), 0);
  EXPECT_EQ(messages().back().payload.size(), 31u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, FrameStoreSizesFollowTheTiledGeometry) {
  HWL_HANDLE h = open(0);
  struct Case {
    HwlVdcPictureBuffers config;
    int result;
    uint32_t size;
  } cases[] = {
      {{2, 1920, 1088, 1920, 1088, 0, 0}, 0, 6'266'880},
      {{3, 1920, 1088, 1920, 1088, 0, 0}, 0, 9'400'320},
      {{2, 1920, 1080, 1280, 720, 0, 0}, 0, 540 * 32 * 64 * 3},  // a common multiple of both widths
      {{2, 640, 112, 448, 64, 0, 0}, 0, 28 * 32 * 64 * 3},       // the bounding box is smaller
      {{2, 1920, 1088, 720, 576, 0, 0}, HWL_VDC_ERROR_MAX_SIZE, 0},
      {{2, 720, 576, 1920, 1088, 0, 0}, HWL_VDC_ERROR_LOSSY_SIZE, 0},
      {{2, 2017, 1088, 1920, 1088, 0, 0}, HWL_VDC_ERROR_MAX_SIZE, 0},
      {{2, 1920, 1088, 63, 1088, 0, 0}, HWL_VDC_ERROR_LOSSY_SIZE, 0},
  };
  for (const Case& c : cases) {
    uint32_t size = 1, alignment = 1;
    EXPECT_EQ(HwlVdc_GetFrameStoreSize(h, &c.config, &size, &alignment), c.result) << c.config.lossy_width;
    if (c.result == 0) {
      EXPECT_EQ(size, c.size) << c.config.max_width << " " << c.config.lossy_width;
      EXPECT_EQ(alignment, 4096u);
    }
  }
  const VdcGeometry mixed = VdcFrameStoreGeometry(2, 1920, 1080, 1280, 720);
  EXPECT_EQ(mixed.full_width, 1280u);
  EXPECT_EQ(mixed.full_height, 27u * 32);
  EXPECT_EQ(mixed.decimated_width, 960u);
  EXPECT_EQ(mixed.decimated_height, 36u * 32);
  const VdcGeometry box = VdcFrameStoreGeometry(2, 640, 112, 448, 64);
  EXPECT_EQ(box.full_width, 448u);
  EXPECT_EQ(box.decimated_height, 128u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, PictureBufferConfigurationSendsParametersAndBothLayouts) {
  HWL_HANDLE h = open(0);
  HwlVdcPictureBuffers c = {2, 1920, 1088, 1920, 1088, 0x1800, 6'266'880};
  HwlVdcPictureBuffers read{};
  EXPECT_EQ(HwlVdc_GetPictureBuffersConfig(h, &read), HWL_VDC_ERROR_NOT_CONFIGURED);
  clear_log();
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BASE_ALIGN);
  c.base = 0;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BASE_ZERO);
  c.base = 0x100000;
  c.size = 6'266'879;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_STORE_TOO_SMALL);
  c.size = 6'266'880;
  c.count = 17;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BUFFER_COUNT);
  EXPECT_TRUE(messages().empty());
  c.count = 2;
  ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), 0);
  const std::vector<Message> m = messages();
  ASSERT_EQ(opcodes(), (std::vector<uint32_t>{49, 51, 50}));
  EXPECT_EQ(m[0].payload, (std::vector<uint32_t>{2, 1920, 1088, 1920, 1088, 0x100000, 6'266'880}));
  ASSERT_EQ(m[1].payload.size(), 29u);
  ASSERT_EQ(m[2].payload.size(), 29u);
  const std::vector<uint32_t>& full = m[1].payload;
  EXPECT_EQ(full[0], 1088u);
  EXPECT_EQ(full[1], 1920u);
  EXPECT_EQ(full[2], 2176u);
  EXPECT_EQ(full[3], 13u);
  EXPECT_EQ(full[5], 0x100000u);
  EXPECT_EQ(full[13], 0x100000u + 1920 * 2176) << "the chroma plane follows the luma of both pictures";
  EXPECT_EQ(full[18], 1920u * 2176 * 3 / 2);
  EXPECT_EQ(full[21], 1u);
  EXPECT_EQ(full[23], 2u);
  EXPECT_EQ(m[2].payload[21], 0u) << "the decimated layout's flag";
  ASSERT_EQ(HwlVdc_GetPictureBuffersConfig(h, &read), 0);
  EXPECT_EQ(read.base, 0x100000u);
  EXPECT_EQ(read.size, 6'266'880u);
  EXPECT_EQ(block_->instance[0].chroma_base, 0x100000u + 2 * 6'266'880 / 3);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

}  // namespace
