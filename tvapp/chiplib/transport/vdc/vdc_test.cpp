// The video decoder's control side on the host board: the kernel decoder
// host's parser is replaced by a responder that records every decoder
// message and answers the requests a test scripts; the overlay's source
// link is a recorded stand-in answering from the journal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <chrono>
#include <condition_variable>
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
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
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
// A command the host does not know: the responder takes it as the order to
// post its payload (a report's message word, then the report's payload) to
// user space as the host posts its reports.
constexpr uint32_t kPushCommand = 0x1FFF;

extern "C" uint32_t __wrap__Z19HKI_ParseVDCCommandP19tag_HKD_DEVICE_INFOjPj(tag_HKD_DEVICE_INFO* info, uint32_t word,
                                                                            uint32_t* payload) {
  const uint32_t length = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
  if (VdcMessageOpcode(word) == kPushCommand && length) {
    hkd_put_lld_message(info, payload[0], length > 1 ? payload + 1 : nullptr);
    return 0;
  }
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

// The host posts a report of an instance.
int post_report(HwlProcessContext* context, uint32_t instance, uint32_t opcode, std::vector<uint32_t> words) {
  const auto n = static_cast<uint32_t>(words.size());
  words.insert(words.begin(), VdcMessageWord(instance, opcode, n, n != 0));
  return FwHki_Send(context, VdcMessageWord(0, kPushCommand, n + 1, true), words.data());
}

// What the report callbacks were given, collected on the collecting thread.
class Reports {
 public:
  struct Call {
    void* cookie;
    uint32_t first_word;
  };
  static int callback(void* cookie, void* payload) {
    auto* self = static_cast<Reports*>(cookie);
    std::lock_guard<std::mutex> g(self->mutex_);
    self->calls_.push_back({cookie, payload ? *static_cast<uint32_t*>(payload) : 0});
    self->arrived_.notify_all();
    return 0;
  }
  bool wait_for(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Call> calls_;
};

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

TEST_F(VdcBoard, UserDataReportsReachTheirCallbackUntilTheLastClose) {
  HWL_HANDLE h = open(0);
  Reports reports;
  HwlVdcUserDataConfig c = {0x20, 0x2000, 16384, Reports::callback};
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_ERROR_VDC_RANGE);
  c = {4, 0x2000, 0, Reports::callback};
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_VDC_ERROR_BUFFER_SIZE);
  c = {0, 0, 0, nullptr};
  clear_log();
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  EXPECT_TRUE(messages().empty()) << "nothing to do";
  c = {4, 0x2000, 16384, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_VDC_ERROR_REPORTS_ENABLED);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].opcode(), VDC_SET_USER_DATA_PARAMS);
  EXPECT_EQ(messages()[0].payload, (std::vector<uint32_t>{4, 0x2000, 16384}));

  ASSERT_EQ(post_report(ctx_, 0, VDC_REPORT_USER_DATA, {0x2040}), 0);
  ASSERT_TRUE(reports.wait_for(1));
  EXPECT_EQ(reports.calls()[0].cookie, &reports);
  EXPECT_EQ(reports.calls()[0].first_word, 0x2040u) << "the record's address in the buffer";

  // A sentinel on instance 1: reports are dispatched in order, so once its
  // report is in, every report posted before it has been dispatched.
  HWL_HANDLE sentinel = open(1);
  Reports seen;
  HwlVdcUserDataConfig sc = {1, 0x9000, 4096, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(sentinel, &sc, &seen), 0);
  auto settle = [&](size_t n) {
    EXPECT_EQ(post_report(ctx_, 1, VDC_REPORT_USER_DATA, {0x9000}), 0);
    return seen.wait_for(n);
  };

  // A null callback stops the reports; the host keeps sending them.
  ASSERT_EQ(HwlVdc_SetUserDataCallbackEx(h, nullptr, &reports), 0);
  ASSERT_EQ(post_report(ctx_, 0, VDC_REPORT_USER_DATA, {0x2080}), 0);
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(reports.calls().size(), 1u);
  ASSERT_EQ(HwlVdc_SetUserDataCallbackEx(h, Reports::callback, &reports), 0);
  ASSERT_EQ(post_report(ctx_, 0, VDC_REPORT_USER_DATA, {0x20C0}), 0);
  ASSERT_TRUE(reports.wait_for(2));
  EXPECT_EQ(reports.calls()[1].first_word, 0x20C0u);

  clear_log();
  ASSERT_EQ(HwlVdc_Close(h), 0);
  EXPECT_EQ(opcodes().front(), VDC_USER_DATA_ENABLE) << "the last close switches user data off";
  ASSERT_EQ(post_report(ctx_, 0, VDC_REPORT_USER_DATA, {0x2100}), 0);
  ASSERT_TRUE(settle(2));
  EXPECT_EQ(reports.calls().size(), 2u) << "the report for the closed handle is dropped";
  h = open(0);
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  ASSERT_EQ(post_report(ctx_, 0, VDC_REPORT_USER_DATA, {0x2140}), 0);
  ASSERT_TRUE(reports.wait_for(3));
  EXPECT_EQ(reports.calls()[2].first_word, 0x2140u);
  ASSERT_EQ(HwlVdc_Close(sentinel), 0);
  ASSERT_EQ(HwlVdc_DisableUserDataReports(h), 0);
  HwlVdcUserDataConfig read{};
  ASSERT_EQ(HwlVdc_GetUserDataConfig(h, &read), 0);
  EXPECT_EQ(read.size, 0u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, ExtensionIdentifiersGoOutOncePerKindSmallestFirst) {
  HWL_HANDLE h = open(1);
  Reports reports;
  HwlVdcExtensionDataConfig c = {0x10, 0x3000, 4096, Reports::callback};
  EXPECT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &c, &reports), HWL_ERROR_VDC_RANGE);
  c.ids = 0x0302;
  clear_log();
  ASSERT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &c, &reports), 0);
  ASSERT_EQ(HwlVdc_SetExtensionDataIds(h, 0x03030300u), HWL_ERROR_VDC_RANGE) << "only 11 to 15 later";
  ASSERT_EQ(HwlVdc_SetExtensionDataIds(h, 0x0B000F0Bu), 0);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].opcode(), VDC_SET_EXTENSION_DATA_PARAMS);
  EXPECT_EQ(m[0].payload, (std::vector<uint32_t>{0x8283, 0x3000, 4096}));
  EXPECT_EQ(m[1].opcode(), VDC_EXTENSION_DATA_ENABLE);
  EXPECT_EQ(m[1].payload, std::vector<uint32_t>{0x8B8F});
  HwlVdcExtensionDataConfig read{};
  ASSERT_EQ(HwlVdc_GetExtensionDataConfig(h, &read), 0);
  EXPECT_EQ(read.ids, 0x0B000F0Bu) << "kept in the caller's form";
  ASSERT_EQ(HwlVdc_DisableExtensionDataReports(h), 0);
  c.ids = 0x03030003;
  clear_log();
  ASSERT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &c, &reports), 0);
  EXPECT_EQ(messages()[0].payload[0], 0x83u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, EventReportsSwitchOnAndOffAndDispatchByKind) {
  HWL_HANDLE h = open(0);
  Reports errors, frames;
  EXPECT_EQ(HwlVdc_EnableDecodeErrorReportsEx(h, nullptr, 1, &errors), HWL_ERROR_NULL_POINTER);
  clear_log();
  ASSERT_EQ(HwlVdc_EnableDecodeErrorReportsEx(h, Reports::callback, 1, &errors), 0);
  ASSERT_EQ(HwlVdc_EnableFrameCompletionReports(h, Reports::callback, &frames), 0);
  ASSERT_EQ(HwlVdc_EnableResolutionChangeReportsY(h, Reports::callback, &frames), 0);
  EXPECT_EQ(HwlVdc_EnableBitrateReports(h, 0, Reports::callback, &frames), HWL_ERROR_BAD_PARAMETER);
  const std::vector<Message> m = messages();
  ASSERT_EQ(opcodes(), (std::vector<uint32_t>{VDC_ERROR_REPORTS_AUTORECOVER, VDC_FRAME_REPORTS_ON,
                                              VDC_SEQHDR_REPORTS_ON}));
  EXPECT_EQ(m[2].arg(), 0u);
  ASSERT_EQ(post_report(ctx_, 0, 61, {0xE1}), 0);
  ASSERT_EQ(post_report(ctx_, 0, 63, {0x63, 0}), 0);
  ASSERT_EQ(post_report(ctx_, 1, 61, {0xE2}), 0) << "another instance's report";
  ASSERT_EQ(post_report(ctx_, 0, 62, {0x62}), 0) << "no report kind";
  ASSERT_TRUE(errors.wait_for(1));
  ASSERT_TRUE(frames.wait_for(1));
  clear_log();
  ASSERT_EQ(HwlVdc_DisableDecodeErrorReports(h), 0);
  ASSERT_EQ(post_report(ctx_, 0, 61, {0xE3}), 0);
  ASSERT_EQ(post_report(ctx_, 0, 63, {0x64, 0}), 0);
  ASSERT_TRUE(frames.wait_for(2));
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_ERROR_REPORTS_OFF});
  ASSERT_EQ(errors.calls().size(), 1u) << "only instance 0's report before the disable";
  EXPECT_EQ(errors.calls()[0].first_word, 0xE1u);
  EXPECT_EQ(frames.calls()[1].first_word, 0x64u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, TileAddressesPermuteTheTileBitsByMode) {
  VyrCore_WriteReg32(0, 0x2060, 0);
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1920, 0), 32u * 1920 | 1u << 5) << "g = 1: bit 6 of 1920 is clear";
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1920, 1), 32u * 1920) << "the chroma plane flips it back";
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1984, 0), 32u * 1984) << "bit 6 of 1984 is set: g = 0";
  EXPECT_EQ(VdcTileAddress(0, 1, 1, 1920, 0), 32u << 1 | 1u) << "L bit 5 moves to bit 6";
  VyrCore_WriteReg32(0, 0x2060, 0x80000000u);
  EXPECT_EQ(VdcTileAddress(0, 1, 1, 1920, 0), 1u << 7 | 1u) << "L bit 5 moves to bit 7";
  EXPECT_EQ(VdcTileAddress(0x1000, 0, 32, 1920, 0), 0x1000u + 32 * 1920 + (1u << 6)) << "g flips bit 6";
}

// A 720 x 480 picture of ffmpeg's test pattern, planar 4:2:0.
struct Picture {
  uint32_t w = 720, h = 480;
  std::vector<uint8_t> yuv;
  uint8_t y(uint32_t x, uint32_t r) const { return yuv[r * w + x]; }
  uint8_t u(uint32_t x, uint32_t r) const { return yuv[w * h + r * (w / 2) + x]; }
  uint8_t v(uint32_t x, uint32_t r) const { return yuv[w * h * 5 / 4 + r * (w / 2) + x]; }
};

bool make_picture(Picture* p) {
  char path[] = "/tmp/vdc_frame_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  const std::string command = std::string(VYR_FFMPEG) +
                              " -v error -y -f lavfi -i testsrc=size=720x480:rate=1 -frames:v 1 -pix_fmt yuv420p "
                              "-f rawvideo " + path + " < /dev/null";
  const bool made = std::system(command.c_str()) == 0;
  FILE* f = made ? std::fopen(path, "rb") : nullptr;
  p->yuv.assign(p->w * p->h * 3 / 2, 0);
  const bool read = f && std::fread(p->yuv.data(), 1, p->yuv.size(), f) == p->yuv.size();
  if (f) std::fclose(f);
  unlink(path);
  return read;
}

class VdcReadout : public VdcBoard {
 protected:
  void SetUp() override {
    VdcBoard::SetUp();
    ASSERT_TRUE(make_picture(&picture_));
    h_ = open(0);
    config_ = {2, 720, 480, 720, 480, 0, 0};
    uint32_t alignment = 0;
    ASSERT_EQ(HwlVdc_GetFrameStoreSize(h_, &config_, &config_.size, &alignment), 0);
    uint32_t channel = 1;
    store_ = VyrCore_VideoMemAlloc(0, &channel, config_.size, alignment, &config_.base, 3);
    ASSERT_NE(store_, nullptr);
    ASSERT_EQ(static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + config_.base, store_);
    ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h_, &config_), 0);
  }
  void TearDown() override {
    if (store_) VyrCore_VideoMemFree(0, store_);
    VdcBoard::TearDown();
  }
  // Puts the picture at a buffer index as the decoder stores it: luma
  // lines of its own, chroma pairs (V, U) on the picture's lines of the
  // block it shares with its neighbour.
  void store_picture(uint32_t index) {
    auto* vram = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    const HwlVdcInstance& in = block_->instance[0];
    const uint32_t p = in.full_width, hl = in.full_height;
    for (uint32_t r = 0; r < picture_.h; ++r) {
      for (uint32_t x = 0; x < picture_.w; ++x) vram[VdcTileAddress(in.luma_base, x, index * hl + r, p, 0)] = picture_.y(x, r);
    }
    for (uint32_t r = 0; r < picture_.h / 2; ++r) {
      const uint32_t line = (index >> 1) * hl + 2 * r + (index & 1);
      for (uint32_t k = 0; k < picture_.w / 2; ++k) {
        vram[VdcTileAddress(in.chroma_base, 2 * k, line, p, 1)] = picture_.v(k, r);
        vram[VdcTileAddress(in.chroma_base, 2 * k + 1, line, p, 1)] = picture_.u(k, r);
      }
    }
  }
  int lock(uint32_t index) {
    script_reply(VDC_LOCK_FRAME, {0x1234, index | picture_.w << 4 | picture_.h << 16});
    HwlVdcFrameInfo info{};
    const int s = HwlVdc_LockFrame(h_, &info);
    EXPECT_EQ(info.buffer_index, index);
    EXPECT_EQ(info.width, picture_.w);
    return s;
  }

  Picture picture_;
  HWL_HANDLE h_ = nullptr;
  HwlVdcPictureBuffers config_{};
  void* store_ = nullptr;
};

TEST_F(VdcReadout, ALockedPictureReadsBackPlanarAndPackedInBothTilingModes) {
  const uint32_t w = picture_.w, h = picture_.h;
  for (uint32_t mode : {0u, 0x80000000u}) {
    VyrCore_WriteReg32(0, 0x2060, mode);
    std::memset(store_, 0, config_.size);
    store_picture(1);
    ASSERT_EQ(lock(1), 0);
    std::vector<uint8_t> planar(w * h * 3 / 2 + 16, 0xEE);
    EXPECT_EQ(HwlVdc_ReadFrame(h_, 0, planar.data(), 518'399), HWL_ERROR_BAD_PARAMETER);
    ASSERT_EQ(HwlVdc_ReadFrame(h_, 0, planar.data(), 518'400), 0);
    EXPECT_TRUE(std::equal(picture_.yuv.begin(), picture_.yuv.end(), planar.begin())) << "mode " << mode;
    EXPECT_EQ(planar[518'400], 0xEE) << "nothing past the picture";

    std::vector<uint8_t> packed(2 * w * h);
    for (uint32_t format : {1u, 2u}) {
      ASSERT_EQ(HwlVdc_ReadFrame(h_, format, packed.data(), 2 * w * h), 0);
      uint32_t wrong = 0;
      for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t x = 0; x < w; x += 2) {
          const uint8_t y0 = picture_.y(x, r), y1 = picture_.y(x + 1, r);
          const uint8_t cu = picture_.u(x / 2, r / 2), cv = picture_.v(x / 2, r / 2);
          const uint8_t* q = &packed[r * 2 * w + 2 * x];
          const bool ok = format == 1 ? q[0] == y0 && q[1] == cu && q[2] == y1 && q[3] == cv
                                      : q[0] == cu && q[1] == y0 && q[2] == cv && q[3] == y1;
          wrong += ok ? 0 : 1;
        }
      }
      EXPECT_EQ(wrong, 0u) << "format " << format << " mode " << mode;
    }
  }
  std::vector<uint8_t> wide(2 * 722 * h);
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 721), HWL_ERROR_BAD_PARAMETER) << "1442 bytes";
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 8193), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 722), 0);
  EXPECT_EQ(wide[1444], picture_.y(0, 1)) << "the second row starts at twice the pitch";
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 3, wide.data(), 0xFFFFFFFF), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlVdc_UnlockFrame(h_), 0);
  EXPECT_EQ(messages().back().opcode(), VDC_UNLOCK_FRAME);
}

TEST_F(VdcReadout, AReadoutAfterATimedOutLockFindsNoPicture) {
  store_picture(0);
  ASSERT_EQ(lock(0), 0);
  clear_log();
  {
    std::lock_guard<std::mutex> g(responder().mutex);
    responder().replies.clear();
  }
  std::atomic<int> result{-1};
  std::thread locker([&] { result = HwlVdc_LockFrame(h_, nullptr); });
  const bool asleep = eventually([] { return reply_waiters() == 1; });
  if (asleep) pc::advance(1'000'000'000);
  const bool ended = eventually([&] { return result.load() != -1; });
  if (!ended) pc::advance(60'000'000'000);
  locker.join();
  ASSERT_TRUE(asleep && ended);
  EXPECT_EQ(result.load(), HWL_ERROR_FW_TIMEOUT);
  EXPECT_EQ(opcodes(), (std::vector<uint32_t>{VDC_LOCK_FRAME, VDC_UNLOCK_FRAME}));
  std::vector<uint8_t> out(518'400);
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 0, out.data(), 518'400), HWL_VDC_ERROR_NO_FRAME);
}

TEST_F(VdcReadout, OneShotReportsCarryTheFrameOnceAndFillTheFrameInformation) {
  Reports locked, stepped;
  script_reply(VDC_LOCK_FRAME, {0});
  clear_log();
  ASSERT_EQ(HwlVdc_LockFrameAsyncEx(h_, Reports::callback, &locked), 0);
  ASSERT_EQ(HwlVdc_StepFrameAsync(h_, 100, Reports::callback, &stepped), 0);
  ASSERT_EQ(opcodes(), (std::vector<uint32_t>{VDC_LOCK_FRAME, VDC_SINGLE_STEP_START_ASYNC}));
  EXPECT_EQ(messages()[0].arg(), 1u) << "the asynchronous lock";
  const uint32_t second = 1u | 720u << 4 | 480u << 16 | 2u << 28;
  ASSERT_EQ(post_report(ctx_, 0, 60, {0x77, second}), 0);
  ASSERT_EQ(post_report(ctx_, 0, 60, {0x78, second}), 0);
  ASSERT_EQ(post_report(ctx_, 0, 64, {0x99, second}), 0);
  ASSERT_TRUE(stepped.wait_for(1));
  ASSERT_EQ(locked.calls().size(), 1u) << "a second report without a new lock reaches no callback";
  EXPECT_EQ(locked.calls()[0].first_word, 2u) << "the decoded record: its code first";
  EXPECT_EQ(stepped.calls()[0].first_word, 0x99u) << "the raw words";
  uint32_t info[5] = {};
  ASSERT_EQ(HwlVdc_QueryDynamic(h_, 2, info), 0);
  EXPECT_EQ(info[1], 0x99u);
  EXPECT_EQ(info[2], 1u);
  EXPECT_EQ(info[3], 720u);
  EXPECT_EQ(info[4], 480u);
  script_reply(VDC_LOCK_FRAME, {1});
  EXPECT_EQ(HwlVdc_LockFrameAsyncEx(h_, Reports::callback, &locked), HWL_ERROR_VDC_LOCKED);
}

}  // namespace
