// The video decoder's control side on the host board, against the kernel
// decoder host and the decoder model: every decoder message is recorded on
// its way into the host's parser; pictures, user data and the frame store's
// contents are the decoder model's, as a test scripts them; the overlay's
// source link is a recorded stand-in answering from the journal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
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

// The mutex is needed because messages arrive on whichever thread makes the request, including the
// helper threads that stop the decoder or lock a frame.
struct Recorder {
  std::mutex mutex;
  std::vector<Message> log;
};
Recorder& recorder() {
  static Recorder r;
  return r;
}

// Returns a copy, so a test can index the messages while another thread adds more.
std::vector<Message> messages() {
  std::lock_guard<std::mutex> g(recorder().mutex);
  return recorder().log;
}
std::vector<uint32_t> opcodes() {
  std::vector<uint32_t> out;
  for (const Message& m : messages()) out.push_back(m.opcode());
  return out;
}
void clear_log() {
  std::lock_guard<std::mutex> g(recorder().mutex);
  recorder().log.clear();
}

}  // namespace

// Every decoder message is recorded (without its reply slot) and goes on to
// the host's parser.
VYR_STANDIN(uint32_t, HKI_ParseVDCCommand, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  // With the payload flag set, the low five bits of the word give the payload's length in words;
  // without it they are an inline argument and the recorded payload stays empty.
  const uint32_t length = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
  {
    std::lock_guard<std::mutex> g(recorder().mutex);
    // The payload is copied before the real parser sees it, and the slot bits are masked out
    // because they depend on which reply slot happened to be free.
    recorder().log.push_back({word & ~kHkdSlotMask, std::vector<uint32_t>(payload, payload + length)});
  }
  return VYR_REAL(HKI_ParseVDCCommand)(info, word, payload);
}

// The overlay's source link, for the tests' stand-in overlay handles:
// recorded in the journal (the overlay's own tests hold the real one).
VYR_STANDIN(int, Ovl_Connect, (HWL_HANDLE overlay, uint32_t component, HWL_HANDLE source, uint32_t instance)) {
  return steps::step("Ovl_Connect", overlay, component, source, instance);
}
VYR_STANDIN(int, Ovl_Disconnect, (HWL_HANDLE overlay, uint32_t component, HWL_HANDLE source)) {
  return steps::step("Ovl_Disconnect", overlay, component, source);
}

namespace {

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

using vyrtest::eventually;

// Kernel state is read and changed with the CPU held, as kernel code would.
template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

// A report as the host posts it, for the cases the host never makes on
// its own (a stray one-shot report, a kind without a slot).
void host_posts(uint32_t instance, uint32_t opcode, std::vector<uint32_t> words) {
  const auto n = static_cast<uint32_t>(words.size());
  // The word count goes into the argument field and the payload flag is set just when there are
  // words, the same form that the recorder above takes apart. The message goes straight into the
  // host's queue, so no interrupt or decoder model is involved.
  kernel([&] { return hkd_put_lld_message(&vyr_dev.info, VdcMessageWord(instance, opcode, n, n != 0), words.data()); });
}

// What the report callbacks were given, collected on the collecting thread.
class Reports {
 public:
  struct Call {
    void* cookie;
    uint32_t first_word;
    uint32_t second_word;
  };
  static int callback(void* cookie, void* payload) {
    auto* self = static_cast<Reports*>(cookie);
    // A null payload is recorded as two zero words.
    const auto* words = static_cast<const uint32_t*>(payload);
    std::lock_guard<std::mutex> g(self->mutex_);
    self->calls_.push_back({cookie, words ? words[0] : 0, words ? words[1] : 0});
    return 0;
  }
  size_t size() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_.size();
  }
  // Waits for at least count calls, so a test that means an exact number compares size afterwards.
  // The caller's source location is passed on so that a timeout points at the test's line.
  bool wait_for(size_t count, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([&] { return size() >= count; }, "the report callbacks",
                               [&] { return std::to_string(size()) + " calls of " + std::to_string(count); }, 0, where);
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

HWL_HANDLE overlay(uint32_t v) { return reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(v)); }

// A picture, planar 4:2:0 as ffmpeg's yuv420p: the luma rows, then the Cb
// and the Cr plane.
struct Frame {
  uint32_t w = 720, h = 480;
  std::vector<uint8_t> yuv;
  uint8_t y(uint32_t x, uint32_t r) const { return yuv[r * w + x]; }
  // Chroma coordinates are half the luma ones. At 720 x 480 the Cb plane starts at byte 345,600,
  // the Cr plane at 432,000, and the picture ends at 518,400, the size the readout tests ask for.
  uint8_t u(uint32_t x, uint32_t r) const { return yuv[w * h + r * (w / 2) + x]; }
  uint8_t v(uint32_t x, uint32_t r) const { return yuv[w * h * 5 / 4 + r * (w / 2) + x]; }
  // The result points into yuv, so the frame has to stay alive and unresized while the decoder
  // model uses it.
  chip::mpeg::MpegPicture pixels() const { return {w, h, yuv.data(), yuv.data() + w * h, yuv.data() + w * h * 5 / 4}; }
};

// Frame 0 of ffmpeg's test pattern at 720 x 480.
bool make_picture(Frame* p) {
  char path[] = "/tmp/vdc_frame_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // mkstemp is used for the unique name; ffmpeg opens the file itself, and -y lets it overwrite
  // the empty one.
  close(fd);
  // Standard input comes from /dev/null so that ffmpeg cannot take input from the test's terminal.
  const std::string command = std::string(VYR_FFMPEG) +
                              " -v error -y -f lavfi -i testsrc=size=720x480:rate=1 -frames:v 1 -pix_fmt yuv420p "
                              "-f rawvideo " +
                              path + " < /dev/null";
  const bool made = std::system(command.c_str()) == 0;
  FILE* f = made ? std::fopen(path, "rb") : nullptr;
  p->yuv.assign(p->w * p->h * 3 / 2, 0);
  // A short file counts as failure, so a truncated picture cannot pass for a valid one. The file
  // is removed whether or not the read succeeded.
  const bool read = f && std::fread(p->yuv.data(), 1, p->yuv.size(), f) == p->yuv.size();
  if (f) std::fclose(f);
  unlink(path);
  return read;
}

// The same picture with every byte inverted.
Frame inverted(const Frame& p) {
  Frame q = p;
  for (uint8_t& b : q.yuv) b = static_cast<uint8_t>(255 - b);
  return q;
}

constexpr uint32_t kElement = 20;  // the stream element that feeds the decoder

// The fixture shared by the tests here. It owns the video memory blocks that tests request and
// remembers the frame store, the stream ring and whether a sequence header has gone out, since
// later pictures build on these.
class VdcBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    clear_log();
    steps::clear();
    vyrtest::MachineOptions o = manual_clock();
    // Read from the member, so a derived fixture can choose another memory configuration before it
    // calls this SetUp.
    o.chip.memcfg_848 = memcfg_848_;
    // A fatal assertion in a helper returns from the helper alone; the wrapper makes it end SetUp
    // too.
    ASSERT_NO_FATAL_FAILURE(start_board(o, chiptest::no_sleep, &console_));
    block_ = Vdc_ChipBlock(context_->frame);
    // Cleared a second time so that tests do not see the messages and steps of the board's own
    // start.
    clear_log();
    steps::clear();
  }
  void TearDown() override {
    if (!m_) return;
    // The blocks go back while the board that provided them is still up.
    for (void* block : blocks_) VyrCore_VideoMemFree(0, block);
    end_board();
  }
  HWL_HANDLE open(uint32_t name, int* exists = nullptr) {
    HWL_HANDLE h = nullptr;
    // The odd start value shows up in a test if the open does not write the flag.
    int e = 7;
    EXPECT_EQ(HwlVdc_Open(&h, context_, name, HWL_MODE_SHARED, &e), 0) << name;
    if (exists) *exists = e;
    return h;
  }
  // A block of video memory; its address as the decoder sees it.
  uint32_t video_memory(uint32_t size) {
    uint32_t channel = 1, address = 0;
    void* block = VyrCore_VideoMemAlloc(0, &channel, size, 4096, &address, 3);
    EXPECT_NE(block, nullptr);
    if (block) blocks_.push_back(block);
    return address;
  }
  // Gives the host's pointer to a decoder address, so a test can read records the decoder wrote or
  // place stream bytes.
  uint8_t* vram(uint32_t address) { return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + address; }

  // A frame store of `count` 720 x 480 pictures in video memory.
  void configure_store(HWL_HANDLE h, uint32_t count) {
    config_ = {count, 720, 480, 720, 480, 0, 0};
    uint32_t alignment = 0;
    // The size is written into the very config that is read, which works because the query does
    // not use its size field. The base is filled in next, as the allocation needs the size first.
    ASSERT_EQ(HwlVdc_GetFrameStoreSize(h, &config_, &config_.size, &alignment), 0);
    config_.base = video_memory(config_.size);
    ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h, &config_), 0);
  }
  // The stream manager's path: overlay 0 on display 0 shows instance 0,
  // the stream element feeds it, pictures are shown as they come; then
  // START and the refreshes that bring the decoder up.
  void start_path(HWL_HANDLE h) {
    ring_ = video_memory(8192);
    // The display routing is kernel state, so it is set up with the CPU held, before the library
    // connects to it.
    kernel([] {
      ovl_overlay_display[0] = 0;
      HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, 0);
      HKI_EnableOverlay(&vyr_dev.info, 0, 1);
      return hkdtest::vblank_with_refresh(&vyr_dev.info);  // display 0's vertical blank
    });
    ASSERT_EQ(HwlVdc_Connect(h, HWL_OVL, overlay(0x50)), 0);
    ASSERT_EQ(Vdc_Connect(h, kElement), 0);
    ASSERT_EQ(HwlVdc_SynchronizeVideo(h, 0), 0);
    // Start is refused until both an overlay and a stream element are connected, hence its place
    // after the two connects.
    ASSERT_EQ(HwlVdc_Start(h, HWL_VDC_IMMEDIATE), 0);
    for (int i = 0; i < 3; ++i) refresh();
  }
  // One refresh of display 0: its vertical-blank interrupt.
  static void refresh() { chip::intc::set_status(GEN_INT_STATUS, 1); }
  // Refreshes until the host lets the engine go (false after 64).
  static bool released() {
    for (int i = 0; i < 64; ++i) {
      if (!(chip::reg_peek(vyrvdc::kHoldRegister) & vyrvdc::hold_bit(0))) return true;
      refresh();
    }
    return false;
  }
  // One frame picture of a 29.97 Hz 720 x 480 stream through decoder 0:
  // the parser stands 12 bytes into a picture start code of the element's
  // ring; its header, then, once the host lets the engine go, its decode
  // into the buffer the host chose.
  void play(const Frame& frame, uint32_t type, uint32_t temporal_reference, uint32_t crc = 0) {
    ASSERT_TRUE(released());
    const uint8_t start_code[] = {0, 0, 1, 0, 0, 0x0F, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(vram(ring_), start_code, sizeof start_code);
    // The ring's end has to agree with the 8192 bytes that start_path allocated.
    uint32_t d[8] = {ring_ + 12 + 1200, 0, 0, ring_, ring_ + 8192, 0, 0, 0};
    chip::strmif::set_live(kElement, d);
    chip::mpeg::MpegHeaders headers = {};
    headers.sequence = 2u | 4u << 4 | 0x48u << 16 | 1u << 24 | 1u << 26;
    headers.coded_size = frame.w | frame.h << 16;
    headers.picture = type << 2 | 3u << 7 | 1u << 13 | temporal_reference << 16;
    chip::mpeg::set_headers(0, headers);
    chip::mpeg::set_pts(0, false, 0);
    // The first picture of a test also announces a sequence header; later ones raise the picture
    // header alone, as in one continuous stream.
    const bool first = !sequence_sent_;
    sequence_sent_ = true;
    chip::mpeg::raise(0, vyrvdc::kIntPictureHeader | (first ? vyrvdc::kIntSequenceHeader : 0u));
    // The header interrupt makes the host choose a buffer. Decoding before it lets the engine go
    // would write the picture before that choice is made.
    ASSERT_TRUE(released());
    // Set ahead of the decode, so the checksum is in place when the host reports the finished
    // picture.
    chip::mpeg::set_crc(0, crc);
    ASSERT_TRUE(chip::mpeg::decode(0, frame.pixels()));
  }

  // Stops decoding: the host confirms the stop at the next refresh.
  void stop(HWL_HANDLE h) {
    std::atomic<int> result{-1};
    // HwlVdc_Stop blocks until the host answers, and the answer depends on a refresh that this
    // thread must supply.
    std::thread stopper([&] { result = HwlVdc_Stop(h); });
    const bool asleep = eventually([] { return reply_waiters() == 1; });
    if (asleep) refresh();
    const bool ended = eventually([&] { return result.load() != -1; });
    // If the stop hangs, a minute of manual time runs out its timeouts, so the join returns and
    // the test fails instead of hanging.
    if (!ended) pc::advance(60'000'000'000);
    stopper.join();
    EXPECT_TRUE(asleep && ended);
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(opcodes().back(), VDC_STOP_PLAYBACK) << "confirmed without the escalation";
  }

  uint32_t memcfg_848_ = 0x32;  // 4 banks: the tiling of 4 KiB pages
  ostest::ConsoleCapture console_;
  HwlVdcChipBlock* block_ = nullptr;
  std::vector<void*> blocks_;
  HwlVdcPictureBuffers config_{};
  uint32_t ring_ = 0;
  bool sequence_sent_ = false;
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
  // Written as numbers so that renumbering an opcode fails here. The indices into m below follow
  // this list: m[5] is opcode 39 and m[17] is opcode 46.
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
  // A second shared open of the same instance returns the same handle and raises the count, so two
  // closes are needed at the end.
  EXPECT_EQ(again, h);
  EXPECT_EQ(exists, 1);
  EXPECT_TRUE(messages().empty()) << "a second shared open sends nothing";
  EXPECT_EQ(block_->instance[0].open_count, 2u);

  EXPECT_EQ(HwlVdc_SetStreamType(h, 0x400001), 0);
  EXPECT_EQ(HwlVdc_SetStreamType(h, 0x200000), 4);
  // One message for two calls: the refused stream type sent nothing.
  ASSERT_EQ(opcodes(), std::vector<uint32_t>{VDC_ENABLE_PES_PARSER});

  clear_log();
  ASSERT_EQ(HwlVdc_Connect(h, HWL_OVL, overlay(0x50)), 0);
  EXPECT_EQ(HwlVdc_Start(h, HWL_VDC_IMMEDIATE), HWL_ERROR_NOT_CONNECTED) << "no stream interface yet";
  // The overlay's connect goes to the overlay and not to the decoder host, so the message log is
  // still empty.
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Vdc_Connect(h, 128), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(Vdc_Connect(h, 9), 0);
  // The instance accepts one stream element; the second connect is refused and sends no message,
  // as the count below shows.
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
  std::atomic<int> result{-1};
  std::thread stopper([&] { result = HwlVdc_Stop(h); });
  const bool asleep = eventually([] { return reply_waiters() == 1; });
  if (asleep) {
    // Moving to 249 ms and then by one more brackets the 250 ms limit: a shorter timeout fails the
    // check between the steps, a longer one leaves the request waiting.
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
  // The disconnect refused during decoding did not reach the overlay, so one step is recorded for
  // two calls.
  EXPECT_EQ(steps::count("Ovl_Disconnect"), 1u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
  EXPECT_EQ(block_->instance[0].open_count, 1u) << "the kernel's clean-up counts the close";
  ASSERT_EQ(HwlVdc_Close(h), 0);
  // The second close matches the second open: the count falls to 0 and the group loses power.
  // After that the handle is no longer valid.
  EXPECT_EQ(block_->instance[0].open_count, 0u);
  EXPECT_EQ(block_->powered[0], 0u);
  EXPECT_EQ(HwlVdc_Close(h), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(VdcBoard, ObserverAndPlainOpensOfOneGroupExcludeEachOther) {
  // Instance 1 and observer 0 are different names in the same group, which is what makes them
  // conflict in either order of opening.
  HWL_HANDLE plain = open(1);
  HWL_HANDLE h = nullptr;
  int exists = 0;
  EXPECT_EQ(HwlVdc_Open(&h, context_, HWL_VDC_OBSERVER_0, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_OBSERVER_CONFLICT);
  ASSERT_EQ(HwlVdc_Close(plain), 0);
  HWL_HANDLE observer = open(HWL_VDC_OBSERVER_0);
  EXPECT_EQ(block_->observer[0], 1u);
  EXPECT_EQ(HwlVdc_Open(&h, context_, 1, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_OBSERVER_CONFLICT);
  EXPECT_EQ(HwlVdc_Open(&h, context_, 10, HWL_MODE_SHARED, &exists), HWL_VDC_ERROR_INVALID_NAME);
  clear_log();
  // Group 1 has its own power state, so its first open sends a fresh start-up, addressed to
  // instance 4, while observer 0 stays open.
  HWL_HANDLE other = open(HWL_VDC_OBSERVER_1);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0].opcode(), VDC_INITIALIZE) << "group 1 starts up on its own";
  EXPECT_EQ(VdcMessageInstance(messages()[0].word), 4u);
  EXPECT_EQ(messages()[0].payload, std::vector<uint32_t>{0x0203});
  // An exclusive open cannot join a shared one; the count of 1 afterwards shows that the attempt
  // left no trace.
  EXPECT_EQ(HwlVdc_Open(&h, context_, HWL_VDC_OBSERVER_0, HWL_MODE_EXCLUSIVE, &exists), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(block_->instance[0].open_count, 1u) << "refusals change nothing";
  ASSERT_EQ(HwlVdc_Close(observer), 0);
  ASSERT_EQ(HwlVdc_Close(other), 0);
}

TEST_F(VdcBoard, RefusedRequestsSendNothing) {
  // The overlay is connected so that close is refused for the connection, and so that Start fails
  // for the missing stream element rather than the missing overlay.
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

  // 255 is accepted although 101 was refused above, so the option's valid values are not one plain
  // range.
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_MUTE_P_FRAMES, 255), 0);
  EXPECT_EQ(HwlVdc_PlayFast(h, 32), 0);
  EXPECT_EQ(HwlVdc_SelectFrames(h, HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY), 0);
  EXPECT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_DECODE_BEHIND_SCAN, 1), 0);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].opcode(), VDC_MUTE_P_FRAMES);
  EXPECT_EQ(m[0].payload, std::vector<uint32_t>{255});
  EXPECT_EQ(m[1].opcode(), VDC_SET_SPEED_FAST);
  // Speed 32 goes out as 31: the inline field has five bits and ends at 31, so the message carries
  // the speed less one. That is also why speeds 0 and 33 are refused.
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
  // A store is configured first because the entries' indices are checked against its number of
  // buffers, here 4.
  HwlVdcPictureBuffers c = {4, 720, 576, 720, 576, 0x1000, 0};
  uint32_t alignment = 0;
  ASSERT_EQ(HwlVdc_GetFrameStoreSize(h, &c, &c.size, &alignment), 0);
  ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), 0);
  std::vector<HwlVdcTrickEntry> list(63, HwlVdcTrickEntry{{1, 2, 3}});
  list[1] = {{3, 0, 1}};
  list[2] = {{2, 2, 1}};
  clear_log();
  // A list of length 0 is valid and sends a single word with the two leading parameters and no
  // entries, even though a list pointer is given.
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 3, 2, 0, list.data()), 0);
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 3, list.data()), 0);
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 63, list.data()), HWL_ERROR_VDC_RANGE) << "more than the payload holds";
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 4, 1, 3, list.data()), HWL_ERROR_VDC_RANGE);
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 3, 3, list.data()), HWL_ERROR_BAD_PARAMETER);
  list[0].index[2] = 4;
  // Index 4 is the first one past a store of four buffers; the same call with the index at 3
  // succeeded above.
  EXPECT_EQ(HwlVdc_SetTrickPlayList(h, 1, 1, 3, list.data()), HWL_ERROR_VDC_RANGE);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].opcode(), VDC_TRICK_PLAY);
  // Each index takes four bits, so entry 1, 2, 3 becomes 0x123 and two entries share 24 bits.
  // Three entries need two words; bit 31 is set in the first and bit 30 in the last, whose lower
  // half stays empty.
  EXPECT_EQ(m[0].payload, std::vector<uint32_t>{2u << 28 | 3u << 24});
  EXPECT_EQ(m[1].payload,
            (std::vector<uint32_t>{1u << 31 | 1u << 28 | 1u << 24 | 0x123u << 12 | 0x301u, 1u << 30 | 0x221u << 12}));
  // 62 entries fill 31 words, the largest length the five-bit field can carry; 63 would need a
  // 32nd word.
  std::vector<HwlVdcTrickEntry> longest(62, HwlVdcTrickEntry{{0, 1, 2}});
  ASSERT_EQ(HwlVdc_SetTrickPlayList(h, 0, 0, 62, longest.data()), 0);
  EXPECT_EQ(messages().back().payload.size(), 31u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, FrameStoreSizesFollowTheTiledGeometry) {
  HWL_HANDLE h = open(0);
  // The size matters for successful cases alone. The refused ones sit just outside a limit, such
  // as a width of 2017 against 2016, or break the rule that the largest area lies between one and
  // 2.5 times the lossy area.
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
    // Nonzero start values reveal an output that the call did not write.
    uint32_t size = 1, alignment = 1;
    EXPECT_EQ(HwlVdc_GetFrameStoreSize(h, &c.config, &size, &alignment), c.result) << c.config.lossy_width;
    if (c.result == 0) {
      EXPECT_EQ(size, c.size) << c.config.max_width << " " << c.config.lossy_width;
      EXPECT_EQ(alignment, 4096u);
    }
  }
  struct Tiles {
    // An even count gives tiles of 32 lines, an odd one 64, while the resulting picture size is
    // the same for both.
    uint32_t count, tile_width, tile_height, width, height;
  } tiles[] = {{2, 64, 32, 1920, 1088}, {3, 64, 64, 1920, 1088}};
  for (const Tiles& t : tiles) {
    const VdcGeometry g = VdcFrameStoreGeometry(t.count, 1920, 1088, 1920, 1088);
    EXPECT_EQ(g.tile_width, t.tile_width) << t.count;
    EXPECT_EQ(g.tile_height, t.tile_height) << t.count;
    EXPECT_EQ(g.full_width, t.width);
    EXPECT_EQ(g.decimated_width, t.width) << "both layouts alike";
    EXPECT_EQ(g.full_height, t.height) << "1088 lines are 34 tiles of 32 or 17 of 64";
  }
  // Full and decimated layouts differ here but cover the same area: 1280 x 864 and 960 x 1152 are
  // both 1,105,920 bytes of luma.
  const VdcGeometry mixed = VdcFrameStoreGeometry(2, 1920, 1080, 1280, 720);
  EXPECT_EQ(mixed.full_width, 1280u);
  EXPECT_EQ(mixed.full_height, 27u * 32);
  EXPECT_EQ(mixed.decimated_width, 960u);
  EXPECT_EQ(mixed.decimated_height, 36u * 32);
  // The box is 7 x 4 tiles of 64 x 32, so both layouts are 448 x 128.
  const VdcGeometry box = VdcFrameStoreGeometry(2, 640, 112, 448, 64);
  EXPECT_EQ(box.full_width, 448u);
  EXPECT_EQ(box.decimated_height, 128u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, PictureBufferConfigurationSendsParametersAndBothLayouts) {
  HWL_HANDLE h = open(0);
  // 0x1800 is one and a half times 4096, which fails the alignment check; the steps below then
  // change one field at a time to reach the other refusals.
  HwlVdcPictureBuffers c = {2, 1920, 1088, 1920, 1088, 0x1800, 6'266'880};
  HwlVdcPictureBuffers read{};
  EXPECT_EQ(HwlVdc_GetPictureBuffersConfig(h, &read), HWL_VDC_ERROR_NOT_CONFIGURED);
  clear_log();
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BASE_ALIGN);
  c.base = 0;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BASE_ZERO);
  c.base = 0x100000;
  // One byte less than the geometry needs.
  c.size = 6'266'879;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_STORE_TOO_SMALL);
  c.size = 6'266'880;
  c.count = 17;
  EXPECT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), HWL_VDC_ERROR_BUFFER_COUNT);
  // Five calls were refused after the log was cleared or before it, and none left a message, since
  // the checks precede the first send.
  EXPECT_TRUE(messages().empty());
  c.count = 2;
  ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(h, &c), 0);
  const std::vector<Message> m = messages();
  ASSERT_EQ(opcodes(), (std::vector<uint32_t>{49, 51, 50}));
  // The third word is the decimated height and the fifth the full height; they look like the
  // configured heights here because 1088 is a whole number of tiles.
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
  // The recorded address equals the one in the layout's word 13: two thirds of 6,266,880 is
  // 4,177,920, the same as 1920 x 2176.
  EXPECT_EQ(block_->instance[0].chroma_base, 0x100000u + 2 * 6'266'880 / 3);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

// Both sides read the opcodes from one table: the layouts the library sends
// land where the host reads them, and a group's shutdown turns its decoder
// interrupts off.
TEST_F(VdcBoard, TheHostKeepsThePictureBuffersAsTheLibraryLaidThemOut) {
  HWL_HANDLE h = open(0);
  // With equal maximum and lossy sizes both layouts come out the same, 768 x 512 for three
  // pictures, and differ in word 21 alone. That flag is what shows below whether the host mixed
  // the two up.
  configure_store(h, 3);
  std::vector<uint32_t> full, decimated;
  for (const Message& m : messages()) {
    if (m.opcode() == VDC_SET_FRAME_LAYOUT) full = m.payload;
    if (m.opcode() == VDC_SET_FRAME_LAYOUT_ALT) decimated = m.payload;
  }
  ASSERT_EQ(full.size(), VDC_LAYOUT_WORDS);
  ASSERT_EQ(decimated.size(), VDC_LAYOUT_WORDS);
  EXPECT_EQ(full[21], 1u) << "the full-resolution layout's flag";
  EXPECT_EQ(decimated[21], 0u);
  struct Kept {
    std::vector<uint32_t> main, alt;
    uint32_t buffers, luma, chroma;
  };
  // The host's record is copied into vectors while the CPU is held, so the comparisons afterwards
  // work on one consistent state.
  const Kept kept = kernel([] {
    const VdcCntxt* c = vdc_context(0, 0);
    return Kept{{c->layout_main, c->layout_main + VDC_LAYOUT_WORDS},
                {c->layout_alt, c->layout_alt + VDC_LAYOUT_WORDS},
                c->frame_buffers,
                c->luma_base,
                c->chroma_base};
  });
  EXPECT_EQ(kept.main, full);
  EXPECT_EQ(kept.alt, decimated);
  EXPECT_EQ(kept.buffers, 3u);
  EXPECT_EQ(kept.luma, config_.base);
  EXPECT_EQ(kept.chroma, block_->instance[0].chroma_base);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, AGroupShutdownTurnsItsDecoderInterruptsOff) {
  constexpr uint32_t kPictureInterrupts = vyrvdc::kIntPictureHeader | vyrvdc::kIntPictureDecoded;
  // Reads the host's own list of enabled interrupts instead of trusting the message, so the test
  // covers the effect on the host as well.
  auto enabled = [] {
    return kernel([] { return hkd_isr_cpu_enabled(get_isr_list_entry(MPEG_0_INTERRUPT_STATUS, 0, g_hkd_isr_lists)); });
  };
  HWL_HANDLE h = open(0);
  EXPECT_EQ(enabled() & kPictureInterrupts, kPictureInterrupts) << "the group's start-up turned them on";
  clear_log();
  ASSERT_EQ(Vdc_GroupShutdown(context_, 0), 0);
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_DISABLE_INTERRUPTS});
  EXPECT_EQ(enabled() & kPictureInterrupts, 0u);
  // There are two groups, 0 and 1; the number 2 is the first one refused.
  EXPECT_EQ(Vdc_GroupShutdown(context_, 2), HWL_VDC_ERROR_INVALID_NAME);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, UserDataReportsReachTheirCallbackUntilTheLastClose) {
  HWL_HANDLE h = open(0);
  const uint32_t area = video_memory(16384);
  Reports reports, frames;
  // 0x20 is the first mask above the limit of 0x1F. The valid parts of the config make sure that
  // the mask is what gets refused.
  HwlVdcUserDataConfig c = {0x20, area, 16384, Reports::callback};
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_ERROR_VDC_RANGE);
  c = {4, area, 0, Reports::callback};
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_VDC_ERROR_BUFFER_SIZE);
  c = {0, 0, 0, nullptr};
  clear_log();
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  EXPECT_TRUE(messages().empty()) << "nothing to do";
  c = {4, area, 16384, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  EXPECT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), HWL_VDC_ERROR_REPORTS_ENABLED);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].opcode(), VDC_SET_USER_DATA_PARAMS);
  EXPECT_EQ(messages()[0].payload, (std::vector<uint32_t>{4, area, 16384}));

  // The host reports a picture's user data at its header, before the
  // picture's frame-completion report: once that is in, the user-data
  // report has been dispatched.
  configure_store(h, 2);
  ASSERT_EQ(HwlVdc_EnableFrameCompletionReports(h, Reports::callback, &frames), 0);
  start_path(h);
  Frame gray;
  gray.yuv.assign(gray.w * gray.h * 3 / 2, 0x80);
  const uint8_t caption[10] = {0x47, 0x41, 0x39, 0x34, 0x03, 0xC1, 0xFF, 0xFC, 0x94, 0x2C};
  ASSERT_TRUE(chip::mpeg::push_user_data(0, 6, caption, sizeof caption));
  play(gray, 1, 0);
  // The wait is on the frame report and not on the user-data report, so a user-data report that
  // failed to arrive shows up as a wrong count straight away.
  ASSERT_TRUE(frames.wait_for(1));
  ASSERT_EQ(reports.calls().size(), 1u);
  EXPECT_EQ(reports.calls()[0].cookie, &reports);
  const uint32_t record = reports.calls()[0].first_word;
  EXPECT_EQ(record, area) << "the first record, at the start of the area";
  uint32_t header = 0;
  std::memcpy(&header, vram(record), 4);
  EXPECT_EQ(header & 0x7FFu, sizeof caption) << "the record's byte count";
  // The packet behind its 12-byte header, in groups of four in reverse order.
  for (uint32_t i = 0; i < sizeof caption; ++i) {
    // Flipping the two low address bits turns the order around within each group of four: byte 0
    // of the packet is found at offset 15 of the record, byte 3 at offset 12.
    EXPECT_EQ(*vram((record + 12 + i) ^ 3u), caption[i]) << "byte " << i;
  }

  // A null callback stops the reports; the host keeps sending them.
  ASSERT_EQ(HwlVdc_SetUserDataCallbackEx(h, nullptr, &reports), 0);
  ASSERT_TRUE(chip::mpeg::push_user_data(0, 6, caption, sizeof caption));
  play(gray, 2, 1);
  ASSERT_TRUE(frames.wait_for(2));
  // The second picture's frame report is in, so its user-data report would have been counted by
  // now.
  EXPECT_EQ(reports.calls().size(), 1u);
  ASSERT_EQ(HwlVdc_SetUserDataCallbackEx(h, Reports::callback, &reports), 0);
  ASSERT_TRUE(chip::mpeg::push_user_data(0, 6, caption, sizeof caption));
  play(gray, 2, 2);
  ASSERT_TRUE(reports.wait_for(2));
  // A record is 12 bytes of header and 10 of data, rounded up to 24. The second one was written
  // although nobody was told, so the third starts at 48.
  EXPECT_EQ(reports.calls()[1].first_word, area + 48) << "behind two records of 24 bytes";

  stop(h);
  ASSERT_EQ(Vdc_Disconnect(h), 0);
  ASSERT_EQ(HwlVdc_Disconnect(h, HWL_OVL, overlay(0x50)), 0);
  clear_log();
  ASSERT_EQ(HwlVdc_Close(h), 0);
  EXPECT_EQ(opcodes().front(), VDC_USER_DATA_ENABLE) << "the last close switches user data off";

  // A sentinel on instance 1: reports are dispatched in order, so once its
  // report is in, every report posted before it has been dispatched.
  HWL_HANDLE sentinel = open(1);
  Reports seen;
  HwlVdcUserDataConfig sc = {1, video_memory(4096), 4096, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(sentinel, &sc, &seen), 0);
  // Instance 0 has been closed at this point, so its report has no valid handle to go to.
  host_posts(0, VDC_USER_DATA_REPORT, {area + 72});
  host_posts(1, VDC_USER_DATA_REPORT, {sc.buffer});
  ASSERT_TRUE(seen.wait_for(1));
  EXPECT_EQ(reports.calls().size(), 2u) << "the report for the closed handle is dropped";
  h = open(0);
  // The enable succeeds because the last close cleared the instance's capture size; otherwise it
  // would answer HWL_VDC_ERROR_REPORTS_ENABLED.
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(h, &c, &reports), 0);
  host_posts(0, VDC_USER_DATA_REPORT, {area + 96});
  ASSERT_TRUE(reports.wait_for(3));
  EXPECT_EQ(reports.calls()[2].first_word, area + 96);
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
  // Bytes 2 and 3 become 0x8283: smallest first, each marked with 0x80.
  c.ids = 0x0302;
  clear_log();
  ASSERT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &c, &reports), 0);
  ASSERT_EQ(HwlVdc_SetExtensionDataIds(h, 0x03030300u), HWL_ERROR_VDC_RANGE) << "only 11 to 15 later";
  // 11 appears twice and 15 once, so the message holds two identifiers, 0x8B and 0x8F.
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
  // Three bytes with identifier 3 collapse into the single 0x83. The enable works again because
  // the disable cleared the configured size.
  c.ids = 0x03030003;
  clear_log();
  ASSERT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &c, &reports), 0);
  EXPECT_EQ(messages()[0].payload[0], 0x83u);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

// The two captures' callback entries: refused before the capture is configured; the same callback again changes
// nothing; a null callback drops the capture's reports until a callback comes back.
TEST_F(VdcBoard, CaptureCallbacksChangeOnceTheCaptureIsConfigured) {
  HWL_HANDLE h = open(1);
  Reports reports;
  EXPECT_EQ(HwlVdc_SetUserDataCallbackEx(h, Reports::callback, &reports), HWL_VDC_ERROR_NOT_CONFIGURED);
  EXPECT_EQ(HwlVdc_SetExtensionDataCallbackEx(h, Reports::callback, &reports), HWL_VDC_ERROR_NOT_CONFIGURED);
  // Both captures share one Reports object, so the order of its calls tells which capture's report
  // arrived.
  HwlVdcUserDataConfig u = {1, video_memory(4096), 4096, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableUserDataReportsEx(h, &u, &reports), 0);
  HwlVdcExtensionDataConfig x = {0x0302, video_memory(4096), 4096, Reports::callback};
  ASSERT_EQ(HwlVdc_EnableExtensionDataReportsEx(h, &x, &reports), 0);
  clear_log();
  EXPECT_EQ(HwlVdc_SetUserDataCallbackEx(h, Reports::callback, &reports), 0);
  EXPECT_EQ(HwlVdc_SetExtensionDataCallbackEx(h, Reports::callback, &reports), 0);
  EXPECT_TRUE(messages().empty()) << "the same callbacks again";

  ASSERT_EQ(HwlVdc_SetExtensionDataCallbackEx(h, nullptr, &reports), 0);
  host_posts(1, VDC_EXTENSION_DATA_REPORT, {x.buffer});
  // The user-data capture is still active and acts as the marker: its report was posted second, so
  // receiving it first proves that the extension report was dropped.
  host_posts(1, VDC_USER_DATA_REPORT, {u.buffer});  // dispatched in order: once it is in, so is the one before
  ASSERT_TRUE(reports.wait_for(1));
  EXPECT_EQ(reports.calls()[0].first_word, u.buffer) << "the extension report dropped";
  ASSERT_EQ(HwlVdc_SetExtensionDataCallbackEx(h, Reports::callback, &reports), 0);
  host_posts(1, VDC_EXTENSION_DATA_REPORT, {x.buffer});
  ASSERT_TRUE(reports.wait_for(2));
  EXPECT_EQ(reports.calls()[1].first_word, x.buffer);
  ASSERT_EQ(HwlVdc_Close(h), 0);
}

TEST_F(VdcBoard, EventReportsSwitchOnAndOffAndDispatchByKind) {
  HWL_HANDLE h = open(0);
  Reports errors, frames, sizes;
  // The callback is checked before the handle's state, and nothing is collected or sent for a null
  // one.
  EXPECT_EQ(HwlVdc_EnableDecodeErrorReportsEx(h, nullptr, 1, &errors), HWL_ERROR_NULL_POINTER);
  clear_log();
  ASSERT_EQ(HwlVdc_EnableDecodeErrorReportsEx(h, Reports::callback, 1, &errors), 0);
  ASSERT_EQ(HwlVdc_EnableFrameCompletionReports(h, Reports::callback, &frames), 0);
  ASSERT_EQ(HwlVdc_EnableResolutionChangeReportsY(h, Reports::callback, &sizes), 0);
  EXPECT_EQ(HwlVdc_EnableBitrateReports(h, 0, Reports::callback, &frames), HWL_ERROR_BAD_PARAMETER);
  const std::vector<Message> m = messages();
  ASSERT_EQ(opcodes(),
            (std::vector<uint32_t>{VDC_ERROR_REPORTS_AUTORECOVER, VDC_FRAME_REPORTS_ON, VDC_SEQHDR_REPORTS_ON}));
  EXPECT_EQ(m[2].arg(), 0u);

  // The host's frame-completion report: the STC it read, then the picture.
  configure_store(h, 2);
  start_path(h);
  Frame gray;
  gray.yuv.assign(gray.w * gray.h * 3 / 2, 0x80);
  play(gray, 1, 0);
  ASSERT_TRUE(frames.wait_for(1));
  // The report's second word holds the width from bit 4 and the height from bit 16, twelve bits
  // each.
  const uint32_t word = frames.calls()[0].second_word;
  EXPECT_EQ((word >> 4) & 0xFFFu, 720u);
  EXPECT_EQ((word >> 16) & 0xFFFu, 480u);

  // Reports of other kinds and instances, as the host would post them.
  host_posts(0, 61, {0xE1});
  // Reports were enabled on instance 0 alone, so the same opcode from instance 1 must not reach
  // the errors callback.
  host_posts(1, 61, {0xE2});
  host_posts(0, 62, {0x62});
  ASSERT_TRUE(errors.wait_for(1));
  clear_log();
  ASSERT_EQ(HwlVdc_DisableDecodeErrorReports(h), 0);
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_ERROR_REPORTS_OFF});
  // Posted after the disable. The picture that follows brings a frame report behind it, so waiting
  // for that one gives a stray error report time to show.
  host_posts(0, 61, {0xE3});
  play(gray, 2, 1);
  ASSERT_TRUE(frames.wait_for(2));
  ASSERT_EQ(errors.calls().size(), 1u) << "only instance 0's report before the disable";
  EXPECT_EQ(errors.calls()[0].first_word, 0xE1u);
  stop(h);
}

TEST_F(VdcBoard, TileAddressesPermuteTheTileBitsByMode) {
  // Bit 31 of this register selects the tiling: clear here, set further down.
  VyrCore_WriteReg32(0, 0x2060, 0);
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1920, 0), 32u * 1920 | 1u << 5) << "g = 1: bit 6 of 1920 is clear";
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1920, 1), 32u * 1920) << "the chroma plane flips it back";
  EXPECT_EQ(VdcTileAddress(0, 0, 32, 1984, 0), 32u * 1984) << "bit 6 of 1984 is set: g = 0";
  // With bit 31 clear the tile number's bit 5 moves up one place, so 1 + 32 tiles of offset become
  // 65; the set bit below moves it to 128, giving 129.
  EXPECT_EQ(VdcTileAddress(0, 1, 1, 1920, 0), 32u << 1 | 1u) << "L bit 5 moves to bit 6";
  VyrCore_WriteReg32(0, 0x2060, 0x80000000u);
  EXPECT_EQ(VdcTileAddress(0, 1, 1, 1920, 0), 1u << 7 | 1u) << "L bit 5 moves to bit 7";
  // The same position as in the first check, but in this mode the flip changes bit 6 and adds 64
  // instead of 32.
  EXPECT_EQ(VdcTileAddress(0x1000, 0, 32, 1920, 0), 0x1000u + 32 * 1920 + (1u << 6)) << "g flips bit 6";
}

// The locked picture read back out of the frame store the decoder model
// filled, for both tilings: 4 banks (0x2060 bit 31 set) and 2 banks.
class VdcReadout : public VdcBoard, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    // Has to precede the base SetUp, which hands the value to the board as it starts.
    memcfg_848_ = GetParam();
    VdcBoard::SetUp();
    ASSERT_TRUE(make_picture(&picture_));
    h_ = open(0);
    // Two buffers are enough to tell the locked picture from the one before it.
    configure_store(h_, 2);
    start_path(h_);
  }
  // A synchronous lock, answered by the host with the next picture decoded.
  int lock_next(const Frame& frame, uint32_t type, uint32_t temporal_reference, HwlVdcFrameInfo* info) {
    std::atomic<int> result{-1};
    // The lock blocks until a picture is decoded, so it runs on its own thread while this one
    // plays the picture.
    std::thread locker([&] { result = HwlVdc_LockFrame(h_, info); });
    const bool asleep = eventually([] { return reply_waiters() == 1; });
    // Played once the lock is asleep on its reply; a picture decoded sooner would not be the one
    // the lock answers with.
    if (asleep) play(frame, type, temporal_reference, 0x1234);
    const bool answered = eventually([&] { return result.load() != -1; });
    if (!answered) pc::advance(60'000'000'000);
    locker.join();
    EXPECT_TRUE(asleep && answered);
    return result.load();
  }

  Frame picture_;
  HWL_HANDLE h_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Tilings, VdcReadout, ::testing::Values(0x32u, 0x92u));

TEST_P(VdcReadout, ALockedPictureReadsBackPlanarAndPackedInBothTilingModes) {
  const uint32_t w = picture_.w, h = picture_.h;
  // The inverse differs from the wanted picture in each byte, so a readout from the wrong buffer
  // cannot match.
  play(inverted(picture_), 1, 0);  // another picture in the other buffer
  HwlVdcFrameInfo info{};
  ASSERT_EQ(lock_next(picture_, 1, 1, &info), 0);
  EXPECT_EQ(info.word, 0x1234u) << "the picture's CRC";
  EXPECT_EQ(info.buffer_index, 1u);
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x2060) >> 31, GetParam() == 0x32u ? 1u : 0u) << "the host's tiling";

  // Sixteen bytes more than the picture, filled with a marker that shows a write past its end.
  std::vector<uint8_t> planar(w * h * 3 / 2 + 16, 0xEE);
  // One byte short of the 518,400 that the planar picture needs.
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 0, planar.data(), 518'399), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlVdc_ReadFrame(h_, 0, planar.data(), 518'400), 0);
  EXPECT_TRUE(std::equal(picture_.yuv.begin(), picture_.yuv.end(), planar.begin()));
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
        // Both formats use two bytes a pixel and share a Cb and Cr pair between two pixels: format
        // 1 starts with luma, format 2 with chroma. Each chroma row serves two picture rows, hence
        // r / 2 above.
        const bool ok = format == 1 ? q[0] == y0 && q[1] == cu && q[2] == y1 && q[3] == cv
                                    : q[0] == cu && q[1] == y0 && q[2] == cv && q[3] == y1;
        wrong += ok ? 0 : 1;
      }
    }
    EXPECT_EQ(wrong, 0u) << "format " << format;
  }
  std::vector<uint8_t> wide(2 * 722 * h);
  // The pitch counts pixels. 721 is refused although it is wider than the picture, while 722 is
  // accepted.
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 721), HWL_ERROR_BAD_PARAMETER) << "1442 bytes";
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 8193), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlVdc_ReadFrameWithPitch(h_, 1, wide.data(), 722), 0);
  // Row 1 begins at byte 1444, which is 722 pixels of two bytes.
  EXPECT_EQ(wide[1444], picture_.y(0, 1)) << "the second row starts at twice the pitch";
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 3, wide.data(), 0xFFFFFFFF), HWL_ERROR_BAD_PARAMETER);
  clear_log();
  ASSERT_EQ(HwlVdc_UnlockFrame(h_), 0);
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_UNLOCK_FRAME});
}

TEST_P(VdcReadout, ALockThatCannotBeSentAnswersTheResetFrameInformation) {
  HwlVdcFrameInfo info{};
  // A successful lock first leaves real frame information behind, so the zeros checked below must
  // come from a reset.
  ASSERT_EQ(lock_next(picture_, 1, 0, &info), 0);
  ASSERT_EQ(info.width, picture_.w);
  ASSERT_EQ(HwlVdc_UnlockFrame(h_), 0);
  // Every reply slot of the decoder taken: the request is never sent.
  const uint32_t component = HkdMsgComponent(VdcMessageWord(0, VDC_LOCK_FRAME, 0, false));
  uint32_t& slots = context_->frame->reply_slots[component];
  const uint32_t slots_before = slots;
  slots = 0x7FFF;
  // Sevens in each field show which ones the failed call writes.
  info = {7, 7, 7, 7, 7};
  const int result = HwlVdc_LockFrame(h_, &info);
  // Restored before any check, because the readout and the tear-down that follow use the board
  // again.
  slots = slots_before;
  EXPECT_EQ(result, HWL_ERROR_OUT_OF_RESOURCE);
  // No frame: word 0, width 0, height 0, code 0, buffer index 255.
  EXPECT_EQ(info.code, 0u);
  EXPECT_EQ(info.word, 0u);
  EXPECT_EQ(info.buffer_index, 255u);
  EXPECT_EQ(info.width, 0u);
  EXPECT_EQ(info.height, 0u);
  std::vector<uint8_t> out(518'400);
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 0, out.data(), 518'400), HWL_VDC_ERROR_NO_FRAME);
}

TEST_P(VdcReadout, AReadoutAfterATimedOutLockFindsNoPicture) {
  HwlVdcFrameInfo info{};
  ASSERT_EQ(lock_next(picture_, 1, 0, &info), 0);
  std::vector<uint8_t> out(518'400);
  // Reading works while the lock holds, so the refusal at the end is due to the failed second lock
  // and not to the set-up.
  ASSERT_EQ(HwlVdc_ReadFrame(h_, 0, out.data(), 518'400), 0);
  ASSERT_EQ(HwlVdc_UnlockFrame(h_), 0);
  // No picture comes: after 1000 ms the lock is given up and undone.
  clear_log();
  std::atomic<int> result{-1};
  std::thread locker([&] { result = HwlVdc_LockFrame(h_, nullptr); });
  const bool asleep = eventually([] { return reply_waiters() == 1; });
  if (asleep) {
    // The limit is bracketed as for the stop: still waiting at 999 ms, ended at 1000 ms.
    pc::advance(999'000'000);
    EXPECT_EQ(result.load(), -1) << "still waiting at 999 ms";
    pc::advance(1'000'000);
  }
  const bool ended = eventually([&] { return result.load() != -1; });
  if (!ended) pc::advance(60'000'000'000);
  locker.join();
  ASSERT_TRUE(asleep && ended);
  EXPECT_EQ(result.load(), HWL_ERROR_FW_TIMEOUT);
  // The library sends the unlock itself, so a late answer from the host does not leave a buffer
  // locked.
  EXPECT_EQ(opcodes(), (std::vector<uint32_t>{VDC_LOCK_FRAME, VDC_UNLOCK_FRAME}));
  EXPECT_EQ(HwlVdc_ReadFrame(h_, 0, out.data(), 518'400), HWL_VDC_ERROR_NO_FRAME);
}

TEST_F(VdcBoard, OneShotReportsCarryTheFrameOnceAndFillTheFrameInformation) {
  Frame picture;
  ASSERT_TRUE(make_picture(&picture));
  HWL_HANDLE h = open(0);
  Reports locked, stepped;
  EXPECT_EQ(HwlVdc_LockFrameAsyncEx(h, Reports::callback, &locked), HWL_VDC_ERROR_NOT_CONFIGURED)
      << "the host keeps no buffer for locks";
  // Asked for before the store is configured, so the host sets one of the four buffers aside for
  // locks.
  ASSERT_EQ(HwlVdc_SetDecodeOption(h, HWL_VDC_RESERVE_FOURTH_BUFFER, 1), 0);
  configure_store(h, 4);
  start_path(h);
  play(inverted(picture), 1, 0);
  clear_log();
  ASSERT_EQ(HwlVdc_LockFrameAsyncEx(h, Reports::callback, &locked), 0);
  ASSERT_EQ(opcodes(), std::vector<uint32_t>{VDC_LOCK_FRAME});
  EXPECT_EQ(messages()[0].arg(), 1u) << "the asynchronous lock";
  play(picture, 2, 1, 0x77);  // into the reserved buffer
  ASSERT_TRUE(locked.wait_for(1));
  // The lock's callback gets the decoded record that dispatch built, so the checksum is its second
  // word and not its first.
  EXPECT_EQ(locked.calls()[0].first_word, 3u) << "the decoded record: its code first";
  EXPECT_EQ(locked.calls()[0].second_word, 0x77u);
  EXPECT_EQ(HwlVdc_LockFrameAsyncEx(h, Reports::callback, &locked), HWL_ERROR_VDC_LOCKED);
  uint32_t info[5] = {};
  ASSERT_EQ(HwlVdc_QueryDynamic(h, 2, info), 0);
  EXPECT_EQ(info[2], 3u) << "the reserved buffer";
  std::vector<uint8_t> planar(518'400);
  ASSERT_EQ(HwlVdc_ReadFrame(h, 0, planar.data(), 518'400), 0);
  EXPECT_TRUE(planar == picture.yuv) << "buffer 3 of 4: the odd lines of the second chroma block";

  // A stray second report 60 reaches no callback; the step's report, posted
  // after it, tells when it would have been dispatched.
  host_posts(0, 60, {0x78, 3u | 720u << 4 | 480u << 16});
  clear_log();
  ASSERT_EQ(HwlVdc_StepFrameAsync(h, 100, Reports::callback, &stepped), 0);
  EXPECT_EQ(opcodes(), std::vector<uint32_t>{VDC_PLAY_NEXT_PICTURE_ASYNC}) << "while decoding";
  play(picture, 2, 2, 0x99);
  ASSERT_TRUE(stepped.wait_for(1));
  EXPECT_EQ(locked.calls().size(), 1u);
  // A step hands over the payload as the host sent it, so here the checksum comes first.
  EXPECT_EQ(stepped.calls()[0].first_word, 0x99u) << "the raw words";
  ASSERT_EQ(HwlVdc_QueryDynamic(h, 2, info), 0);
  // The step's report also replaced the stored frame information: the query now answers 0x99 where
  // the lock had left 0x77.
  EXPECT_EQ(info[1], 0x99u);
  EXPECT_EQ(info[3], 720u);
  EXPECT_EQ(info[4], 480u);
}

}  // namespace
