#include "tvapp/chiplib/hdmi/hdmi_testing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace hdmitest {
namespace {

constexpr uint32_t kMaxMessages = 512;
constexpr uint32_t kMaxPowerCalls = 64;
constexpr uint32_t kMaxReplies = 8;
// A command the HDMI handler does not know: the responder takes it as the
// order to push its payload as an information message.
constexpr uint32_t kPushCommand = 0x7FF;

struct Reply {
  uint32_t command;
  uint32_t count;
  uint32_t payload[31];
};

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  uint32_t count;
  Message messages[kMaxMessages];
  uint32_t power_count;
  PowerCall power[kMaxPowerCalls];
  uint32_t replies;
  Reply reply[kMaxReplies];
};

Log* log() {
  static Log* shared = [] {
    void* p = mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Log*>(p);
  }();
  return shared;
}

}  // namespace

std::vector<Message> messages() {
  hdmitest::Log* l = hdmitest::log();
  const uint32_t n = __atomic_load_n(&l->count, __ATOMIC_ACQUIRE);
  return std::vector<Message>(l->messages, l->messages + std::min(n, kMaxMessages));
}

std::vector<Message> messages_of(uint32_t command) {
  std::vector<Message> out;
  for (const Message& m : messages()) {
    if (m.command() == command) out.push_back(m);
  }
  return out;
}

std::vector<PowerCall> power_calls() {
  hdmitest::Log* l = hdmitest::log();
  const uint32_t n = __atomic_load_n(&l->power_count, __ATOMIC_ACQUIRE);
  return std::vector<PowerCall>(l->power, l->power + std::min(n, kMaxPowerCalls));
}

void clear() {
  __atomic_store_n(&log()->count, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&log()->power_count, 0, __ATOMIC_RELEASE);
}

void script_reply(uint32_t command, const std::vector<uint32_t>& payload) {
  hdmitest::Log* l = hdmitest::log();
  if (l->replies >= kMaxReplies || payload.size() > 31) return;
  Reply& r = l->reply[l->replies];
  r.command = command;
  r.count = static_cast<uint32_t>(payload.size());
  std::copy(payload.begin(), payload.end(), r.payload);
  __atomic_add_fetch(&l->replies, 1, __ATOMIC_ACQ_REL);
}

void clear_replies() { __atomic_store_n(&log()->replies, 0, __ATOMIC_RELEASE); }

int push_info(HwlProcessContext* context, const std::vector<uint32_t>& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  return FwHki_Send(context, HdmiMessageWord(0, kPushCommand, n), n ? payload.data() : nullptr);
}

// ---- The board ----------------------------------------------------------------------------------

void HdmiBoard::SetUp() {
  ASSERT_NE(log(), nullptr);
  std::memset(log(), 0, sizeof(Log));
  steps::clear();
  ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), chiptest::no_sleep, &console_));
  clear();
  steps::clear();
  console_.clear();
}

HWL_HANDLE HdmiBoard::open_hdmi(uint32_t mode, uint32_t* exists) {
  HWL_HANDLE h = nullptr;
  uint32_t flag = 0;
  EXPECT_EQ(HwlHdmi_Open(&h, context_, HWL_HDMI_NAME_0, mode, exists ? exists : &flag), 0) << console_.text();
  return h;
}

}  // namespace hdmitest

// The kernel HDMI handler's parser, replaced: every message is recorded, a
// scripted request answered, and the push order turned into an
// information message to every process.
VYR_STANDIN(uint32_t, HKI_ParseHdmiCommand, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  using namespace hdmitest;
  hdmitest::Log* l = hdmitest::log();
  const uint32_t length = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
  const uint32_t command = HdmiMessageCommand(word);
  if (command == kPushCommand) {
    hkd_put_lld_message(info, HdmiMessageWord(0, HDMI_HKI_INFO, length), length ? payload : nullptr);
    return 0;
  }
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < kMaxMessages) {
    Message& m = l->messages[i];
    m.word = word;
    m.count = length;
    if (length) std::memcpy(m.payload, payload, length * 4);
  }
  const uint32_t slot = word & kHkdSlotMask;
  if (slot == 0) return 0;
  const uint32_t replies = __atomic_load_n(&l->replies, __ATOMIC_ACQUIRE);
  for (uint32_t r = 0; r < replies; ++r) {
    Reply& reply = l->reply[r];
    if (reply.command != command) continue;
    const uint32_t reply_word = (word & 0x07FFFFE0u) | slot | (reply.count ? kHkdPayloadFlag | reply.count : 0u);
    hkd_put_lld_message(info, reply_word, reply.count ? reply.payload : nullptr);
    break;
  }
  return 0;
}

// The block-power requests, recorded on their way to the driver.
VYR_STANDIN(int, VyrCore_PmSetBlockPower, (uint32_t chip, uint32_t down, uint32_t mask_a, uint32_t mask_b)) {
  using namespace hdmitest;
  hdmitest::Log* l = hdmitest::log();
  const uint32_t i = __atomic_fetch_add(&l->power_count, 1, __ATOMIC_ACQ_REL);
  if (i < kMaxPowerCalls) l->power[i] = {chip, down, mask_a, mask_b};
  return VYR_REAL(VyrCore_PmSetBlockPower)(chip, down, mask_a, mask_b);
}

// The audio FIFOs' start and stop: recorded in the journal (a scripted
// answer other than 0 is returned instead), then the real ones.
VYR_STANDIN(int, FwAfo_Fifo_StartStream, (HwlProcessContext* c, uint32_t mode, uint32_t flag, uint32_t fifo)) {
  if (const int scripted = steps::step("FwAfo_Fifo_StartStream", c, mode, flag, fifo); scripted != 0) return scripted;
  return VYR_REAL(FwAfo_Fifo_StartStream)(c, mode, flag, fifo);
}
VYR_STANDIN(int, FwAfo_Fifo_StopStream, (HwlProcessContext* c, uint32_t fifo, uint32_t reset)) {
  if (const int scripted = steps::step("FwAfo_Fifo_StopStream", c, fifo, reset); scripted != 0) return scripted;
  return VYR_REAL(FwAfo_Fifo_StopStream)(c, fifo, reset);
}
