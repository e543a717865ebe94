#include "tvapp/chiplib/avdc/avdc_testing.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace avdctest {
namespace {

struct Log {
  std::mutex mutex;
  std::vector<Entry> entries;
  struct Failure {
    uint32_t result;
    uint32_t pass;  // commands still let through
  };
  std::map<uint32_t, Failure> failures;
  uint32_t sample_rate = 0;
};

Log& the_log() {
  static Log* l = new Log;  // lives as long as the process: the kernel side may record at exit
  return *l;
}

void record(const Entry& e) {
  std::lock_guard<std::mutex> g(the_log().mutex);
  the_log().entries.push_back(e);
}

}  // namespace

std::vector<Entry> log() {
  std::lock_guard<std::mutex> g(the_log().mutex);
  return the_log().entries;
}

std::vector<Entry> of(Kind kind) {
  std::vector<Entry> out;
  for (const Entry& e : log()) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

std::vector<Entry> host(uint32_t cmd) {
  std::vector<Entry> out;
  for (const Entry& e : of(Kind::Host)) {
    if (e.word == cmd) out.push_back(e);
  }
  return out;
}

std::vector<Entry> kernel(uint32_t command) {
  std::vector<Entry> out;
  for (const Entry& e : of(Kind::Kernel)) {
    if (e.kernel_command() == command) out.push_back(e);
  }
  return out;
}

void clear() {
  std::lock_guard<std::mutex> g(the_log().mutex);
  the_log().entries.clear();
}

void fail_host(uint32_t cmd, uint32_t result, uint32_t after) {
  std::lock_guard<std::mutex> g(the_log().mutex);
  the_log().failures[cmd] = {result, after};
}

uint32_t kernel_sample_rate() {
  std::lock_guard<std::mutex> g(the_log().mutex);
  return the_log().sample_rate;
}

bool reply_waiter_asleep() {
  const lld_event_entry* t = lld_event_table();
  if (!t) return false;
  HkCpu cpu;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    const uint32_t key = t[i].key;
    if (t[i].state != -1 && (key & 0xFFFFFF00u) == HkdReplyEventKey(HWL_AVDC << 8) && t[i].wq.sleepers) return true;
  }
  return false;
}

void clear_failures() {
  std::lock_guard<std::mutex> g(the_log().mutex);
  the_log().failures.clear();
}

void AvdcBoard::SetUp() {
  {
    std::lock_guard<std::mutex> g(the_log().mutex);
    the_log().entries.clear();
    the_log().failures.clear();
    the_log().sample_rate = 0;
  }
  steps::clear();
  Avdc_ResetConnectorTable();
  Avdc_CombPreset() = {};
  // The engine's process-wide variables start afresh with every board, as
  // with a fresh process: a time stamp of the last test's service (on its
  // own clock) would make this board's first service due at once.
  vdec::VdecResetProcessVars();
  vyrtest::MachineOptions o = manual_clock();
  if (device_word_) o.chip.device_word = device_word_;
  ASSERT_NO_FATAL_FAILURE(start_board(o, chiptest::no_sleep, &console_));
  clear();
  steps::clear();
  console_.clear();
}

HWL_HANDLE AvdcBoard::open(uint32_t name, uint32_t* exists) {
  HWL_HANDLE h = nullptr;
  uint32_t flag = 0;
  EXPECT_EQ(HwlAvdc_Open(&h, context_, name, HWL_MODE_SHARED, exists ? exists : &flag), 0) << console_.text();
  return h;
}

}  // namespace avdctest

using avdctest::Entry;
using avdctest::Kind;

// The kernel decoder service's parser: every message recorded. The
// component path's clock requests (commands 12 and 13) are answered for
// hardware instance 1 with one word, the rate set or read; instance 0
// gets no answer, as from the kernel side.
VYR_STANDIN(uint32_t, HKI_ParseAVDCCommand, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  Entry e{};
  e.kind = Kind::Kernel;
  e.word = word;
  const uint32_t length = (word & kHkdPayloadFlag) && payload ? std::min<uint32_t>(word & 0x1F, 20) : 0;
  if (length) std::memcpy(e.p, payload, length * 4);
  avdctest::record(e);
  const uint32_t command = e.kernel_command();
  const uint32_t hw_instance = word >> 13 & 0xF;
  if ((command == kAvdcKernelSetSampleRate || command == kAvdcKernelGetSampleRate) && hw_instance == 1) {
    uint32_t reply[1];
    {
      std::lock_guard<std::mutex> g(avdctest::the_log().mutex);
      if (command == kAvdcKernelSetSampleRate) avdctest::the_log().sample_rate = e.p[0];
      reply[0] = avdctest::the_log().sample_rate;
    }
    hkd_put_lld_message(info, (word & ~0x1Fu) | 1, reply);
  }
  return 0;
}

// The engine's command entry: recorded, then run (or failed as scripted).
VYR_STANDIN_NS(vdec, uint32_t, HfwEngine_HostCommand,
               (vdec::HfwVdecContext* context, vdec::HfwVdecHostCmd* frame, void* caller_data)) {
  Entry e{};
  e.kind = Kind::Host;
  e.word = frame ? frame->cmd : 0xFFFFFFFF;
  if (frame) {
    e.p[0] = frame->param1;
    e.p[1] = frame->param2;
    e.p[2] = frame->param3;
    e.p[3] = frame->param4;
  }
  e.module = context ? context->module : 0xFFFFFFFF;
  bool scripted = false;
  uint32_t r = 0;
  {
    std::lock_guard<std::mutex> g(avdctest::the_log().mutex);
    auto it = avdctest::the_log().failures.find(e.word);
    if (it != avdctest::the_log().failures.end()) {
      if (it->second.pass) {
        --it->second.pass;
      } else {
        scripted = true;
        r = it->second.result;
      }
    }
  }
  if (!scripted) r = VYR_REAL(HfwEngine_HostCommand)(context, frame, caller_data);
  e.result = static_cast<int32_t>(r);
  avdctest::record(e);
  return r;
}

VYR_STANDIN(void*, VyrCore_VideoMemAlloc,
            (int chip, uint32_t* channel, uint32_t size, uint32_t align, uint32_t* offset, uint32_t flags)) {
  void* block = VYR_REAL(VyrCore_VideoMemAlloc)(chip, channel, size, align, offset, flags);
  if (block) {
    Entry e{};
    e.kind = Kind::Alloc;
    e.p[0] = size;
    e.p[1] = offset ? *offset : 0;
    e.p[2] = align;
    e.p[3] = flags;
    e.block = block;
    avdctest::record(e);
  }
  return block;
}

VYR_STANDIN(int, VyrCore_VideoMemFree, (int chip, void* block)) {
  Entry e{};
  e.kind = Kind::Free;
  e.block = block;
  avdctest::record(e);
  return VYR_REAL(VyrCore_VideoMemFree)(chip, block);
}

VYR_STANDIN(int, VyrCore_PmSetBlockPower, (uint32_t chip, uint32_t down, uint32_t a, uint32_t b)) {
  Entry e{};
  e.kind = Kind::Power;
  e.word = down;
  e.p[0] = a;
  e.p[1] = b;
  avdctest::record(e);
  return VYR_REAL(VyrCore_PmSetBlockPower)(chip, down, a, b);
}

VYR_STANDIN(int, VyrCore_PllSet, (int chip, void* description, void* block1, void* block2)) {
  Entry e{};
  e.kind = Kind::Pll;
  if (block1) std::memcpy(e.p, block1, sizeof e.p);
  avdctest::record(e);
  return VYR_REAL(VyrCore_PllSet)(chip, description, block1, block2);
}

// The capture unit's side of the decoder link: the tests' capture handles
// are made-up addresses, so the link is recorded in the journal instead
// (the capture tests hold what the link does to a unit).
VYR_STANDIN(int, Vc_LinkDecoder, (void* decoder, void* capture)) {
  return steps::step("Vc_LinkDecoder", decoder, capture);
}
VYR_STANDIN(int, Vc_UnlinkDecoder, (void* capture)) { return steps::step("Vc_UnlinkDecoder", capture); }
