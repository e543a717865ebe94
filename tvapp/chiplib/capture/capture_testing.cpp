#include "tvapp/chiplib/capture/capture_testing.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "platform/testing/child.h"

namespace vctest {
namespace {

// Bounds both the message log and the core call log. The counters run on past it, so readers clamp
// them and entries beyond the bound are dropped.
constexpr uint32_t kMaxMessages = 512;
constexpr uint32_t kMaxReplies = 8;

// A payload holds at most 31 words because the message word carries its length in five bits.
struct Reply {
  uint32_t id;
  uint32_t word;
  uint32_t count;
  uint32_t payload[31];
};

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  // Slots taken, not messages stored: it can exceed kMaxMessages, and the newest slots may still
  // be filling.
  uint32_t count;
  Message messages[kMaxMessages];
  // Set once a message is whole in its slot: a reader never sees one that
  // its sender is still filling (the slot is taken before it is filled).
  uint32_t published[kMaxMessages];
  uint32_t replies;
  Reply reply[kMaxReplies];
  // The message id whose posts fail, or -1 for none. Zero is a real id here, so zeroed memory
  // alone does not mean "none".
  int32_t failing_id;
  uint32_t calls;
  CoreCall call[kMaxMessages];
};

// The mapping is made by the first call and inherited across fork. A process that made its first
// call after the fork would get a private log that the test never sees. Returns null when the
// mapping fails.
Log* log() {
  static Log* shared = [] {
    void* p = mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Log*>(p);
  }();
  return shared;
}

}  // namespace

std::vector<Message> messages() {
  Log* l = log();
  const uint32_t n = std::min(__atomic_load_n(&l->count, __ATOMIC_ACQUIRE), kMaxMessages);
  std::vector<Message> out;
  // Stops at the first unpublished slot instead of skipping it, so the result is a gap-free run
  // from the start. If slot 2 is still filling while slot 3 is whole, only slots 0 and 1 are
  // returned.
  for (uint32_t i = 0; i < n && __atomic_load_n(&l->published[i], __ATOMIC_ACQUIRE); ++i) out.push_back(l->messages[i]);
  return out;
}

std::vector<Message> messages_of(uint32_t id) {
  std::vector<Message> all = messages();
  std::vector<Message> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [id](const Message& m) { return m.id() == id; });
  return out;
}

void clear_messages() {
  Log* l = log();
  // The flags are lowered before the count is released, so whoever sees the count at zero does not
  // take an old flag for a new message. Scripted replies and the failing id stay in force.
  for (uint32_t& p : l->published) __atomic_store_n(&p, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&l->count, 0, __ATOMIC_RELEASE);
}

void script_reply(uint32_t id, uint32_t reply_word, const std::vector<uint32_t>& payload) {
  Log* l = log();
  // A ninth reply or a payload over 31 words is dropped silently.
  if (l->replies >= kMaxReplies || payload.size() > 31) return;
  Reply& r = l->reply[l->replies];
  r.id = id;
  r.word = reply_word;
  r.count = static_cast<uint32_t>(payload.size());
  std::copy(payload.begin(), payload.end(), r.payload);
  // The count goes up only after the entry is filled, so a sender in another process finds it
  // whole.
  __atomic_store_n(&l->replies, l->replies + 1, __ATOMIC_RELEASE);
}

std::vector<CoreCall> core_calls() {
  Log* l = log();
  const uint32_t n = __atomic_load_n(&l->calls, __ATOMIC_ACQUIRE);
  return std::vector<CoreCall>(l->call, l->call + std::min(n, kMaxMessages));
}

void clear_core_calls() { __atomic_store_n(&log()->calls, 0, __ATOMIC_RELEASE); }

void note_core_call(char kind, uint32_t a, uint32_t b) {
  Log* l = log();
  const uint32_t lock = mutex_of_key(kVcSharedLockKey);
  // A free mutex counts 1, so 0 means held by someone, not necessarily by the caller. While no
  // mutex has the key, the call is noted as unlocked.
  const bool locked = lock && mutex_count(lock) == 0;
  const uint32_t i = __atomic_fetch_add(&l->calls, 1, __ATOMIC_ACQ_REL);
  if (i < kMaxMessages) l->call[i] = {kind, a, b, locked};
}

void notify(uint32_t unit, uint32_t id, const std::vector<uint32_t>& payload) {
  std::vector<uint32_t> words = payload;
  // Short payloads are padded with zeros to the full 31 words; the word built below still carries
  // the real length.
  words.resize(31);
  HkCpu cpu;
  const uint32_t word =
      payload.empty() ? VcMessageWord(unit, id) : VcPayloadWord(unit, id, static_cast<uint32_t>(payload.size()));
  lld_msg_push_from_hkd(&vyr_dev.info, word, payload.empty() ? nullptr : words.data());
}

void fail_posts_of(int32_t id) { __atomic_store_n(&log()->failing_id, id, __ATOMIC_RELEASE); }

namespace {
// A pipe may deliver fewer bytes than asked, hence the loop. End of file or an error before n
// bytes gives false, which is how a child that died early is noticed.
bool read_all(int fd, void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  while (n) {
    const ssize_t r = read(fd, b, n);
    if (r <= 0) return false;
    b += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}
}  // namespace

// Returns only once the child has reported its open, so the unit is already held when the test
// goes on. The "up" pipe carries the child's answer, the "down" pipe the order to let go. If a
// pipe cannot be made, no child starts and the result stays -1.
HeldOpen::HeldOpen(uint32_t name, uint32_t mode) {
  int up[2], down[2];
  if (pipe(up) != 0) return;
  if (pipe(down) != 0) {
    close(up[0]);
    close(up[1]);
    return;
  }
  pid_ = vyrtest::start_child([&]() -> int {
    // The child drops its copies of the parent's ends. With down[1] still open here, its wait
    // below would never see end of file if the parent went away.
    close(up[0]);
    close(down[1]);
    HwlProcessContext* context = chiptest::open_chip_as_own_process();
    int32_t answer[2] = {-1, 0};
    HWL_HANDLE h = nullptr;
    if (context) {
      uint32_t existed = 0;
      answer[0] = HwlVc_Open(&h, context, name, mode, &existed);
      answer[1] = static_cast<int32_t>(existed);
    }
    // The exit status tells where the child stopped: 120 the answer could not be sent, 121 no
    // order to let go came, 122 closing the unit failed, 123 closing the chip failed (this
    // replaces a 122).
    if (write(up[1], answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) _exit(120);
    char go;
    if (read(down[0], &go, 1) != 1) _exit(121);
    int status = 0;
    if (answer[0] == 0 && HwlVc_Close(h) != 0) status = 122;
    if (context && HwlClose(context) != 0) status = 123;
    _exit(status);
  });
  // Has to come before the read: while the parent holds a write end itself, a child that dies
  // without answering would leave read_all blocked for good.
  close(up[1]);
  close(down[0]);
  to_child_ = down[1];
  int32_t answer[2] = {-1, 0};
  if (pid_ > 0 && read_all(up[0], answer, sizeof answer)) {
    result_ = answer[0];
    existed_ = static_cast<uint32_t>(answer[1]);
  }
  close(up[0]);
}

// Can be called repeatedly: the descriptor and the pid are reset once used, so exit_status()
// followed by the destructor waits for the child just once and keeps its status.
void HeldOpen::release() {
  if (to_child_ >= 0) {
    const char go = 1;
    if (write(to_child_, &go, 1) != 1) {
      // The child is gone already: its status tells.
    }
    close(to_child_);
    to_child_ = -1;
  }
  if (pid_ > 0) {
    status_ = vyrtest::wait_child(pid_);
    pid_ = -1;
  }
}

HeldOpen::~HeldOpen() { release(); }

void CaptureBoard::SetUp() {
  ASSERT_NE(log(), nullptr);
  std::memset(log(), 0, sizeof(Log));
  log()->failing_id = -1;
  steps::clear();
  ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), chiptest::no_sleep, &console_));
  clear_messages();
  steps::clear();
  console_.clear();
}

HWL_HANDLE CaptureBoard::open(uint32_t name, uint32_t mode, uint32_t* existed) {
  HWL_HANDLE h = nullptr;
  uint32_t e = 0;
  EXPECT_EQ(HwlVc_Open(&h, context_, name, mode, existed ? existed : &e), 0) << console_.text();
  return h;
}

uint32_t CaptureBoard::reg(uint32_t offset) { return chip::reg_read(offset); }
void CaptureBoard::set_reg(uint32_t offset, uint32_t value) { chip::reg_write(offset, value); }

int mutex_count(uint32_t id) {
  const lld_sem_entry* t = lld_sem_table();
  // Ids count from 1, so id 1 is table entry 0 and id 0 names nothing.
  if (!t || id == 0 || id > static_cast<uint32_t>(VYRHW_KOBJ_ENTRIES)) return -1;
  HkCpu cpu;
  const lld_sem_entry& e = t[id - 1];
  return e.kind == -1 ? -1 : e.count;
}

uint32_t mutex_of_key(uint32_t key) {
  const lld_sem_entry* t = lld_sem_table();
  if (!t) return 0;
  HkCpu cpu;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    // The index plus one is the id that mutex_count() takes, which leaves 0 free to mean "not
    // found".
    if (t[i].kind != -1 && t[i].key == key) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

bool reply_waiter_asleep() {
  const lld_event_entry* t = lld_event_table();
  if (!t) return false;
  HkCpu cpu;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    const uint32_t key = t[i].key;
    // The low eight bits of the key are ignored, so a sleeper on any of the component's reply
    // events counts, whichever one it waits on.
    if (t[i].state != -1 && (key & 0xFFFFFF00u) == HkdReplyEventKey(HWL_VC << 8) && t[i].wq.sleepers) return true;
  }
  return false;
}

void record_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  Log* l = log();
  // The atomic add gives concurrent senders separate slots. A message past the end of the log is
  // not stored, but the replies below are still looked up for it.
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < kMaxMessages) {
    Message m{};
    if (HkdMsgComponent(word) == 0 && payload) {
      // A block: the frame passes the trap word with the block's offset.
      const auto* rec = reinterpret_cast<const HkdTrapRecord*>(const_cast<uint8_t*>(info->fb_base) + payload[0]);
      m.word = rec->word;
      m.block_bytes = rec->length;
      // The copy is cut to the 256 bytes of m.block while block_bytes keeps the full length. A
      // block of 200 bytes is copied whole, and its 50 words are cut to 31 in m.payload; one of 10
      // bytes gives a count of 2, its last two bytes being found only in m.block.
      const uint32_t bytes = std::min<uint32_t>(rec->length, sizeof m.block);
      std::memcpy(m.block, rec->payload, bytes);
      m.count = std::min<uint32_t>(bytes / 4, 31);
      std::memcpy(m.payload, m.block, m.count * 4);
    } else {
      m.word = word;
      // The low five bits count as a length only when the payload flag is set and a payload was
      // really passed.
      m.count = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
      if (m.count) std::memcpy(m.payload, payload, m.count * 4);
    }
    if (VcMessageId(m.word) == VC_HKI_VGA_PHASE_DETECTION && m.count >= 2 && m.payload[1]) {
      // Read as the kernel's user copy would: an address the sender does
      // not map reads as 0.
      iovec local{&m.named_word, sizeof m.named_word};
      iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(m.payload[1])), sizeof m.named_word};
      // The parser runs in the sending process, so its own pid names the right address space.
      // Reading through this call makes a bad address a failed result instead of a crash.
      if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof m.named_word)) {
        m.named_word = 0;
      }
    }
    // For a block, the replies must be matched against the word inside it, not the trap word that
    // announced it.
    word = m.word;
    l->messages[i] = m;
    __atomic_store_n(&l->published[i], 1, __ATOMIC_RELEASE);
  }
  const uint32_t replies = __atomic_load_n(&l->replies, __ATOMIC_ACQUIRE);
  for (uint32_t r = 0; r < replies; ++r) {
    Reply& reply = l->reply[r];
    if (reply.id != VcMessageId(word)) continue;
    // The request's slot bits are merged into the scripted word so that the answer reaches the
    // request that waits for it. Each entry with this id answers, in the order scripted; the
    // message was published beforehand.
    hkd_put_lld_message(info, reply.word | (word & kHkdSlotMask), reply.count ? reply.payload : nullptr);
  }
}

bool post_fails(uint32_t word) {
  const int32_t failing = __atomic_load_n(&log()->failing_id, __ATOMIC_ACQUIRE);
  // The component is compared too, so another component's message with the same id still goes
  // through.
  return failing >= 0 && HkdMsgComponent(word) == HWL_VC && VcMessageId(word) == static_cast<uint32_t>(failing);
}

}  // namespace vctest

// The kernel capture service's parser, replaced: every message is
// recorded; a scripted id is answered.
VYR_STANDIN(uint32_t, HKI_ParseVCCommand, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  // The real parser is not called: a request gets only the answers a test has scripted.
  vctest::record_message(info, word, payload);
  return 0;
}

// The core's power and reservation requests, recorded and passed on.
VYR_STANDIN(int, VyrCore_PmSetBlockPower, (uint32_t chip, uint32_t on, uint32_t a, uint32_t b)) {
  // Noted before the real call, so the lock state is that of the moment of the request, and a
  // request the core refuses is logged as well.
  vctest::note_core_call('P', on, a);
  return VYR_REAL(VyrCore_PmSetBlockPower)(chip, on, a, b);
}
VYR_STANDIN(int, VyrCore_HwResourceAlloc, (uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance)) {
  // Component and instance share one word, the component in the top byte: component 2 with
  // instance 1 is noted as 0x02000001.
  vctest::note_core_call('A', kind, component << 24 | instance);
  return VYR_REAL(VyrCore_HwResourceAlloc)(chip, kind, component, instance);
}
VYR_STANDIN(int, VyrCore_HwResourceFree, (uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance)) {
  vctest::note_core_call('F', kind, component << 24 | instance);
  return VYR_REAL(VyrCore_HwResourceFree)(chip, kind, component, instance);
}

// The capture component's blocks, passed on unless a test makes them fail.
VYR_STANDIN(int, FwHki_SendLargePayload,
            (HwlProcessContext* context, uint32_t word, const void* payload, uint32_t length)) {
  // Refused before the real send, so a failed post does not appear in the message log. The check
  // is repeated in FwHki_Send, since a message may go either way.
  if (vctest::post_fails(word)) return HWL_ERROR_CORE_DRIVER;
  return VYR_REAL(FwHki_SendLargePayload)(context, word, payload, length);
}

// The capture component's posts, passed on unless a test makes them fail.
VYR_STANDIN(int, FwHki_Send, (HwlProcessContext* context, uint32_t word, const uint32_t* payload)) {
  if (vctest::post_fails(word)) return HWL_ERROR_CORE_DRIVER;
  return VYR_REAL(FwHki_Send)(context, word, payload);
}

// The overlay's and the display's connection entries, recorded in the
// journal of steps: they answer what a test scripted (0 by default).
VYR_STANDIN(int, Ovl_Connect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE source, uint32_t index)) {
  // The real function is not called, here or in the three entries below, so no connection is made
  // and a test checks the journal instead.
  return steps::step("Ovl_Connect", handle, component, source, index);
}
VYR_STANDIN(int, Ovl_Disconnect, (HWL_HANDLE handle, uint32_t component, HWL_HANDLE source)) {
  return steps::step("Ovl_Disconnect", handle, component, source);
}
VYR_STANDIN(int, Disp_connect, (HWL_HANDLE display, uint32_t component, HWL_HANDLE party)) {
  return steps::step("Disp_connect", display, component, party);
}
VYR_STANDIN(int, Disp_disconnect, (HWL_HANDLE display, uint32_t component, HWL_HANDLE party)) {
  return steps::step("Disp_disconnect", display, component, party);
}
