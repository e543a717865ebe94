// Records through the ioctl door (/dev/hwaccess0) of the host machine's
// kernel: the door's structure-aware fuzz (hwaccess/lld/door/lld_ioctl_fuzz_util.h)
// with its choices taken from the input, so that coverage steers them:
// which command, which of the two clients, each field of the record from
// the command's layout (edge values, ids handed out by earlier calls,
// pointers into the caller's buffers, at a guard page's edge or into
// kernel memory).
//
// Input: the choices, four bytes a 32-bit word, most significant first;
// calls are made while input is left (at most 256), each ends with the
// words it needs (past the input's end they come from a fixed sequence).
// Every input opens both clients afresh, as two processes of the chip
// library do, and closes them, which releases what they held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/lld/door/lld_ioctl_fuzz_util.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"

namespace {

// 32-bit words of the input; past its end a fixed sequence (xorshift), so
// that a rejection loop of a distribution always ends.
class InputBits {
 public:
  using result_type = uint32_t;
  InputBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }
  result_type operator()() {
    if (at_ < size_) {
      uint32_t w = 0;
      for (int i = 0; i < 4; ++i) w = w << 8 | (at_ < size_ ? data_[at_++] : 0);
      return w;
    }
    tail_ ^= tail_ << 13;
    tail_ ^= tail_ >> 17;
    tail_ ^= tail_ << 5;
    return tail_;
  }
  bool spent() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t tail_ = 0x2545F491u;
};

constexpr int kMaxCalls = 256;

// Never destroyed: the board's keeper removes the root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
uint8_t* g_kernel_block = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) std::abort();
  hwaccess_set_debug_level(0);
  g_kernel_block = static_cast<uint8_t*>(hk_kmalloc(1024));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lldfuzz::Clients c;
  if (const int step = lldfuzz::open_clients(&c); step != 0) {
    std::fprintf(stderr, "ioctl fuzz: the clients' set-up failed at step %d\n", step);
    std::abort();
  }
  {
    lldfuzz::Fuzzer<InputBits> f(InputBits(data, size), c.a, c.b, g_kernel_block, c.frame);
    for (int i = 0; i < kMaxCalls && !f.bits().spent(); ++i) {
      f.call();
      if (i % 64 == 63) pc::advance(20 * lldfuzz::kMs);  // the firmware's timers run now and then
    }
    f.finish();
  }
  lldfuzz::close_clients(&c);
  return 0;
}
