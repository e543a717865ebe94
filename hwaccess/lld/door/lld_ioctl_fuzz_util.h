// The ioctl door's structure-aware fuzz, shared by the door's fuzz test
// (hwaccess_fuzz_tests: seeded runs) and the libFuzzer target (fuzz/:
// choices taken from the input). For every command word of the table it
// builds records from the command's own layout, with edge values (0, -1,
// INT_MAX, INT_MIN, sizes at and past the limits), ids that earlier calls
// handed out, and argument pointers into the caller's own buffers, at the
// edge of a guard page or into kernel memory; a watchdog moves the manual
// clock and signals the caller so that no call waits for ever, and stops
// the process when one still does not return.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>
#include "hwaccess/lld/clock/lld_pll_records.h"
#include "hwaccess/lld/clock/lld_pm.h"
#include "hwaccess/lld/clock/lld_rtc.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/lld/resources/lld_hwres.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/hwl_framex.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"

namespace lldfuzz {

using vyrtest::kio;

constexpr const char* kDev = "/dev/hwaccess0";
constexpr const char* kFrameName = "HWLFramex1";  // the fuzz's frame block
constexpr uint64_t kMs = 1000000ull;
constexpr size_t kPage = 4096;

// Every command word of the table, with the record size it copies in (0
// for the commands whose argument is a value or an output buffer only).
struct Command {
  uint32_t word;
  uint32_t record;
};
// clang-format off
constexpr Command kCommands[] = {
    {VYRHWIOC_INT_READ, 0},          {VYRHWIOC_INT_ADD_CLIENT, 16},   {VYRHWIOC_INT_REMOVE_CLIENT, 0},
    {VYRHWIOC_MEM_ALLOC, 12},        {VYRHWIOC_MEM_FREE, 12},         {VYRHWIOC_INT_ENABLE, 0},
    {VYRHWIOC_GET_TIME, 0},          {VYRHWIOC_GET_CHIP_ID, 0},       {VYRHWIOC_BM_OPEN, 48},
    {VYRHWIOC_BM_CLOSE, 48},         {VYRHWIOC_BM_WRITE, 48},         {VYRHWIOC_BM_CANCEL, 48},
    {VYRHWIOC_BM_WAIT, 0},           {VYRHWIOC_MSG_ACTIVATE, 12},     {VYRHWIOC_MSG_ACTIVATE_IRQ, 20},
    {VYRHWIOC_MSGQ_CREATE, 4},       {VYRHWIOC_MSGQ_DELETE, 0},       {VYRHWIOC_MSGQ_WAIT, 148},
    {VYRHWIOC_MSG_POST, 140},        {VYRHWIOC_PCI_READ, 20},         {VYRHWIOC_INT_SET, 20},
    {VYRHWIOC_SET_DEBUG_LEVEL, 8},   {VYRHWIOC_PCI_WRITE, 20},        {VYRHWIOC_MSGQ_POLL, 0},
    {VYRHWIOC_SEM, 16},              {VYRHWIOC_EVENT, 16},            {VYRHWIOC_ATOMIC_REG_ACCESS, 0},
    {VYRHWIOC_GET_MEM_INFO, 0},      {VYRHWIOC_I2C, 28},              {VYRHWIOC_GPIO, 20},
    {VYRHWIOC_SET_INFO_WORD, 4},     {VYRHWIOC_SHM_ALLOC, 92},        {VYRHWIOC_SHM_FREE, 92},
    {VYRHWIOC_HW_ALLOC, 12},         {VYRHWIOC_HW_FREE, 12},          {VYRHWIOC_VIDMEM, 40},
    {VYRHWIOC_STRMIF, 108},          {VYRHWIOC_GET_VERSION, 4},       {VYRHWIOC_MSGQ_FLUSH, 0},
    {VYRHWIOC_FW_INIT, 4},           {VYRHWIOC_XCLK_SHUTDOWN, 104},   {VYRHWIOC_HW_SET_CLEANUP, 80},
    {VYRHWIOC_CACHE_INVALIDATE, 8},  {VYRHWIOC_PM_POWER_SAVING, 16},  {VYRHWIOC_VDC_EMERGENCY_BUFF, 4},
    {VYRHWIOC_RTC, 36},              {VYRHWIOC_PRINT_REG_ACCESS, 4},  {VYRHWIOC_LOG_REG_ACCESS, 8},
    {VYRHWIOC_PLL_SET, 608},         {VYRHWIOC_PLL_GET, 608},         {VYRHWIOC_PLL_SET_IO_RANGE, 608},
    {VYRHWIOC_PLL_GET_IO_RANGE, 608}, {VYRHWIOC_PLL_SET_TUNE_RANGE, 608}, {VYRHWIOC_PLL_GET_TUNE_RANGE, 608},
    {VYRHWIOC_PLL_INIT, 608},        {VYRHWIOC_PLL_TEST, 608},        {VYRHWIOC_PLL_SET_PROPERTY, 608},
    {VYRHWIOC_PLL_GET_PROPERTY, 608}, {VYRHWIOC_PLL_SET_POST_DIVIDER, 608}, {VYRHWIOC_PLL_GET_POST_DIVIDER, 608},
    {VYRHWIOC_PLL_SET_CLOCK_GATE, 608}, {VYRHWIOC_PLL_GET_CLOCK_GATE, 608}, {VYRHWIOC_PLL_SET_CLOCK_MUX, 608},
    {VYRHWIOC_PLL_GET_CLOCK_MUX, 608}, {VYRHWIOC_CEC, 28},            {VYRHWIOC_INTS_DISABLE, 0},
    {VYRHWIOC_INTS_ENABLE, 0},       {VYRHWIOC_INTS_RESTORE, 4},      {VYRHWIOC_GET_REF_FREQ, 0},
    {VYRHWIOC_I2WIRE, 28},           {VYRHWIOC_SIGN_OF_LIFE, 4},      {VYRHWIOC_SPI, 28},
    {VYRHWIOC_HEARTBEAT, 4},         {VYRHWIOC_BLPWM, 20},            {VYRHWIOC_VDC_INPUTFLUSH_BUFF, 4},
    {VYRHWIOC_BM_INIT, 48},          {VYRHWIOC_BM_TERMINATE, 48},     {VYRHWIOC_READ_ZERO, 0},
    {VYRHWIOC_GET_MIPS_CLOCK, 0},    {VYRHWIOC_GET_MCLOCK, 0},
    // Words next to real ones (other size or direction bits, numbers not in the table).
    {0x4004D724, 8},                 {0xC004D708, 4},                 {0xC260D742, 608},
};
// clang-format on

// The commands on the roads to the deep paths, picked more often: the
// message road (queues, posts to the firmware and back), memory and kernel
// objects, and PLL requests.
// clang-format off
constexpr Command kRoads[] = {
    {VYRHWIOC_MSGQ_CREATE, 4},  {VYRHWIOC_MSG_ACTIVATE, 12}, {VYRHWIOC_MSG_POST, 140}, {VYRHWIOC_MSG_POST, 140},
    {VYRHWIOC_MSG_POST, 140},   {VYRHWIOC_MSGQ_WAIT, 148},   {VYRHWIOC_MSGQ_WAIT, 148}, {VYRHWIOC_MSGQ_WAIT, 148},
    {VYRHWIOC_MSGQ_POLL, 0},    {VYRHWIOC_MEM_ALLOC, 12},
    {VYRHWIOC_MEM_FREE, 12},    {VYRHWIOC_SHM_ALLOC, 92},    {VYRHWIOC_SHM_FREE, 92},  {VYRHWIOC_VIDMEM, 40},
    {VYRHWIOC_VIDMEM, 40},      {VYRHWIOC_SEM, 16},          {VYRHWIOC_EVENT, 16},     {VYRHWIOC_PLL_SET, 608},
    {VYRHWIOC_PLL_GET, 608},    {VYRHWIOC_INT_SET, 20},      {VYRHWIOC_MSG_ACTIVATE_IRQ, 20},
};
// clang-format on
// The stream interface's road, taken on its own so that the others keep their share.
constexpr Command kStreamRoad = {VYRHWIOC_STRMIF, 108};
// The road of the hardware resources and their clean-ups, and of power,
// clock and log services: reservations on a registered frame block whose
// records the caller scribbles on, releases, block clocks, the real-time
// clock and the register log.
// clang-format off
constexpr Command kServiceRoad[] = {
    {VYRHWIOC_HW_ALLOC, 12},       {VYRHWIOC_HW_ALLOC, 12},       {VYRHWIOC_HW_FREE, 12},
    {VYRHWIOC_HW_FREE, 12},        {VYRHWIOC_SHM_ALLOC, 92},      {VYRHWIOC_HW_SET_CLEANUP, 80},
    {VYRHWIOC_PM_POWER_SAVING, 16}, {VYRHWIOC_RTC, 36},           {VYRHWIOC_LOG_REG_ACCESS, 8},
    {VYRHWIOC_CACHE_INVALIDATE, 8}, {VYRHWIOC_SIGN_OF_LIFE, 4},   {VYRHWIOC_HEARTBEAT, 4},
    {VYRHWIOC_XCLK_SHUTDOWN, 104},
};
// clang-format on

// Ends every wait the fuzzed call gets into: the manual clock moves on
// (time-outs expire, the firmware's timers run), then signals end the waits
// that have no time-out. A call still inside after all that is a hang.
class Watchdog {
 public:
  Watchdog() : thread_([this] { run(); }) {}
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void enter(uint32_t word) {
    word_ = word;
    since_ = now_ms();
    inside_ = true;
  }
  void leave() { inside_ = false; }
  bool hung() const { return hung_; }

 private:
  static int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void run() {
    while (!stop_) {
      usleep(1000);
      if (!inside_) continue;
      int64_t in = now_ms() - since_;
      if (in >= 2) pc::advance(100 * kMs);
      if (in >= 10) hk_signal_post(getpid());
      if (in >= 20000 && !hung_) {
        hung_ = true;
        std::fprintf(stderr, "ioctl 0x%08x does not return\n", word_.load());
        std::abort();
      }
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<bool> inside_{false};
  std::atomic<bool> hung_{false};
  std::atomic<uint32_t> word_{0};
  std::atomic<int64_t> since_{0};
  std::thread thread_;
};

// Two pages: the record buffer, then a page that cannot be touched.
class GuardedPage {
 public:
  GuardedPage() {
    void* p = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (base_) mprotect(base_ + kPage, kPage, PROT_NONE);
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 2 * kPage);
  }
  bool ok() const { return base_ != nullptr; }
  // The place for a record of `bytes` that ends `short_by` bytes past the
  // end of the good page (0: it just fits).
  uint8_t* at_edge(uint32_t bytes, uint32_t short_by) const { return base_ + kPage - bytes + short_by; }

 private:
  uint8_t* base_ = nullptr;
};

// The fuzz's choices come from `Bits`, a uniform random bit generator of
// 32-bit words: a seeded std::mt19937 in the door's test, the input's
// bytes in the libFuzzer target.
template <class Bits>
class Fuzzer {
 public:
  Fuzzer(Bits bits, int fd_a, int fd_b, uint8_t* kernel_block, uint32_t frame)
      : rng_(std::move(bits)), fds_{fd_a, fd_b}, kernel_(kernel_block), shm_{frame}, frames_{frame} {}

  void call() {
    // The service road takes its share from the plain commands'.
    const Command& c = chance(8)    ? kStreamRoad
                       : chance(50) ? (chance(6) ? kServiceRoad[pick(sizeof kServiceRoad / sizeof kServiceRoad[0])]
                                                 : kCommands[pick(sizeof kCommands / sizeof kCommands[0])])
                                    : kRoads[pick(sizeof kRoads / sizeof kRoads[0])];
    // Mostly the client that owns the ids the record will name.
    client_ = chance(85) ? last_client_ : pick(2);
    int fd = fds_[client_];
    std::memset(rec_, 0, sizeof rec_);
    placed_ = nullptr;
    unsigned long arg = 0;
    uint32_t bytes = c.record ? c.record : 148;
    if (!build(c.word, rec_)) {
      // A value command: the argument is the datum itself.
      arg = value_for(c.word);
    } else {
      arg = place(bytes);
    }
    if (c.word == VYRHWIOC_ATOMIC_REG_ACCESS) arg = place_register_list();
    dog_.enter(c.word);
    int r = kio(fd, c.word, arg);
    dog_.leave();
    ++calls_[c.word & 0xFF];
    if (r >= 0 || r == -1) ++successes_;
    learn(c.word, r, arg);
  }

  void finish() {
    // The interrupt-off commands change the caller's status word: give it back.
    kio(fds_[0], VYRHWIOC_INTS_ENABLE, 0ul);
    // Stream elements belong to no client until the per-process clean-up
    // lands: the user side cleans up what it set up.
    for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) {
      VyrSiRequest r{};
      r.sub_command = VYR_SI_ELEMENT_CLEANUP;
      r.element = e;
      kio(fds_[0], VYRHWIOC_STRMIF, &r);
    }
  }

  const Bits& bits() const { return rng_; }
  uint32_t successes() const { return successes_; }
  uint32_t allocations() const { return allocations_; }
  uint32_t messages() const { return messages_; }
  uint32_t plls() const { return plls_; }
  uint32_t streams() const { return streams_; }
  uint32_t reservations() const { return reservations_; }
  bool hung() const { return dog_.hung(); }

 private:
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  bool chance(uint32_t percent) { return pick(100) < percent; }

  uint32_t edge() {
    static constexpr uint32_t kEdges[] = {
        0,      1,       2,          3,          4,          7,          8,          15,         16,
        31,     32,      127,        128,        255,        256,        4095,       4096,       4097,
        0x7FFF, 0x10000, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFF0, 0xFFFFFFFE, 0xFFFFFFFF};
    return chance(85) ? kEdges[pick(sizeof kEdges / sizeof kEdges[0])] : static_cast<uint32_t>(rng_());
  }
  template <typename T>
  uint32_t one_of(const std::vector<T>& v, uint32_t fallback) {
    return v.empty() || chance(15) ? fallback : static_cast<uint32_t>(v[pick(static_cast<uint32_t>(v.size()))]);
  }
  // An address where the caller has nothing: nowhere, the first page, the
  // guard page, kernel memory or a kernel view of the chip. (An arbitrary
  // number could name the caller's own memory, which a call may rightly
  // overwrite: the kernel cannot tell a wrong pointer from a right one.)
  uintptr_t no_mans_land() {
    switch (pick(6)) {
      case 0: return 0;
      case 1: return 0x10 + pick(0xFF0);
      case 2: return reinterpret_cast<uintptr_t>(guard_.at_edge(0, pick(kPage)));
      case 3: return reinterpret_cast<uintptr_t>(kernel_) + pick(64);
      case 4: return reinterpret_cast<uintptr_t>(vyr_dev.info.regbase) + pick(0x10000);
      default: return reinterpret_cast<uintptr_t>(vyr_dev.fb_base) + pick(vyr_dev.fb_length);
    }
  }
  // A pointer-valued field: the caller's own buffer, the edge of the guard
  // page, or an address where the caller has nothing.
  uint32_t pointer(uint32_t bytes) {
    switch (pick(3)) {
      case 0: return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out_));
      case 1: return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(guard_.at_edge(bytes, pick(2) ? 0 : 4)));
      default: return static_cast<uint32_t>(no_mans_land());
    }
  }
  // Mostly a queue of class 2, where loopbacks and firmware replies arrive.
  uint32_t queue() { return !replies_.empty() && chance(60) ? replies_.back() : one_of(queues_, edge()); }
  uint32_t timeout_ms() {
    static constexpr int32_t kTimeouts[] = {0, 1, 10, 25, 1000, -1, -2, INT32_MAX, INT32_MIN, 21474837};
    return static_cast<uint32_t>(kTimeouts[pick(sizeof kTimeouts / sizeof kTimeouts[0])]);
  }

  // Fills the record of a command from its layout; false for value commands.
  bool build(uint32_t word, uint8_t* r) {
    auto* w = reinterpret_cast<uint32_t*>(r);
    switch (word) {
      case VYRHWIOC_MSGQ_DELETE:
      case VYRHWIOC_MSGQ_POLL:
      case VYRHWIOC_MSGQ_FLUSH:
      case VYRHWIOC_INT_ENABLE:
      case VYRHWIOC_INT_REMOVE_CLIENT:
      case VYRHWIOC_INTS_ENABLE:
      case VYRHWIOC_ATOMIC_REG_ACCESS: return false;
      case VYRHWIOC_MSGQ_CREATE:
        w[0] = chance(50) ? 2 : chance(80) ? std::array<uint32_t, 3>{0, 1, 4}[pick(3)] : edge();
        break;
      case VYRHWIOC_MSGQ_WAIT:
        w[0] = queue();
        w[1] = timeout_ms();
        break;
      case VYRHWIOC_MSG_ACTIVATE:
        w[0] = queue();
        w[1] = chance(70) ? pick(2) : edge();
        w[2] = chance(70) ? 2 + 2 * pick(2) : edge();
        break;
      case VYRHWIOC_MSG_ACTIVATE_IRQ:
      case VYRHWIOC_INT_SET:
        w[0] = queue();
        w[1] = chance(70) ? pick(2) : edge();
        w[2] = chance(70) ? pick(23) : edge();
        w[3] = chance(60) ? 4 * pick(0x40) : edge();
        w[4] = edge();
        break;
      case VYRHWIOC_MSG_POST: build_post(w); break;
      case VYRHWIOC_SEM:
      case VYRHWIOC_EVENT: build_kobj(word, w); break;
      case VYRHWIOC_MEM_ALLOC:
        w[0] = chance(70) ? std::array<uint32_t, 6>{1, 4096, 4097, 0x10000, 0x100000, 0x400000}[pick(6)] : edge();
        break;
      case VYRHWIOC_MEM_FREE:
        w[0] = edge();
        w[1] = one_of(mem_, edge());
        break;
      case VYRHWIOC_SHM_ALLOC:
      case VYRHWIOC_SHM_FREE: build_shm(word, r); break;
      case VYRHWIOC_VIDMEM: build_vidmem(w); break;
      case VYRHWIOC_PCI_READ:
      case VYRHWIOC_PCI_WRITE:
        w[0] = chance(50) ? 4 * pick(64) : edge();
        w[1] = edge();
        w[2] = chance(70) ? std::array<uint32_t, 3>{1, 2, 4}[pick(3)] : edge();
        w[3] = chance(80) ? 0 : edge();
        w[4] = chance(70) ? 0x4884 : edge();
        break;
      case VYRHWIOC_SET_DEBUG_LEVEL: w[1] = pick(8); break;  // a verbose level only costs time
      case VYRHWIOC_FW_INIT: w[0] = chance(80) ? 1 : 0; break;
      case VYRHWIOC_HW_SET_CLEANUP:
        if (chance(60)) {
          std::snprintf(reinterpret_cast<char*>(r), 80, "%s", kFrameName);
        } else {
          for (int i = 0; i < 80; ++i) r[i] = static_cast<uint8_t>(chance(90) ? 'a' + pick(26) : 0);
        }
        break;
      case VYRHWIOC_HW_ALLOC:
      case VYRHWIOC_HW_FREE: build_hw(w); break;
      case VYRHWIOC_PM_POWER_SAVING: build_pm(w); break;
      case VYRHWIOC_CACHE_INVALIDATE:
        w[0] = chance(50) ? 16 * pick(0x100000) : edge();
        w[1] = chance(50) ? pick(0x10000) : edge();
        break;
      case VYRHWIOC_XCLK_SHUTDOWN: build_xclk(w); break;
      case VYRHWIOC_RTC: build_rtc(w); break;
      case VYRHWIOC_LOG_REG_ACCESS:
        w[0] = chance(70) ? (pick(8) << 28 | pick(0x10000)) : edge();
        w[1] = edge();
        break;
      case VYRHWIOC_PRINT_REG_ACCESS: w[0] = edge(); break;
      case VYRHWIOC_SIGN_OF_LIFE: w[0] = chance(80) ? pick(3) : edge(); break;
      case VYRHWIOC_HEARTBEAT: w[0] = chance(80) ? pick(2) : edge(); break;
      case VYRHWIOC_VDC_EMERGENCY_BUFF:
      case VYRHWIOC_VDC_INPUTFLUSH_BUFF: w[0] = chance(50) ? one_of(vidmem_, edge()) : edge(); break;
      case VYRHWIOC_INTS_RESTORE: w[0] = chance(70) ? saved_status_ : edge(); break;
      case VYRHWIOC_STRMIF: build_strmif(reinterpret_cast<VyrSiRequest*>(r)); break;
      case VYRHWIOC_BM_OPEN:
      case VYRHWIOC_BM_WRITE:
      case VYRHWIOC_BM_CLOSE:
      case VYRHWIOC_BM_CANCEL: build_bm(reinterpret_cast<vyrhw_bm_req*>(r)); break;
      default:
        if ((word & 0xFFFF) >= 0xD732 && (word & 0xFFFF) <= 0xD741 && (word >> 16) == 0xC260) {
          build_pll(r);
        } else {
          for (int i = 0; i < 152; ++i) w[i] = edge();
        }
        break;
    }
    return true;
  }

  void build_post(uint32_t* w) {
    vyrhw_msg* m = reinterpret_cast<vyrhw_msg*>(w);
    m->kind = chance(45) ? VYRHW_POST_TO_FIRMWARE : chance(85) ? VYRHW_POST_LOOPBACK : edge();
    // Frame commands the firmware answers, and words of any component.
    static constexpr uint32_t kWords[] = {0x80086421, 0x00086660, 0x80086481, 0x800864A1, 0x80086541,
                                          0x80086561, 0x800865E1, 0x80086601, 0x80086621, 0x80086641};
    uint32_t word = chance(60) ? kWords[pick(sizeof kWords / sizeof kWords[0])] : static_cast<uint32_t>(rng_());
    // Now and then a command of the video-decoder host (component 21) on
    // any of its eight decoders: start, stops, queries, frame stores,
    // connections, buffers and interrupts, user-data and extension-data
    // areas, synchronisation and the frame lock.
    static constexpr uint32_t kVdc[] = {29 << 5,
                                        19 << 5,
                                        20 << 5,
                                        31 << 5 | 3,
                                        0x80000000u | 49 << 5 | 7,
                                        0x80000000u | 40 << 5 | 1,
                                        0x80000000u | 47 << 5 | 1,
                                        0x80000000u | 42 << 5 | 1,
                                        0x80000000u | 52 << 5 | 3,
                                        0x80000000u | 53 << 5 | 3,
                                        26 << 5 | 1,
                                        22 << 5};
    if (chance(10)) word = 21u << 21 | pick(8) << 18 | kVdc[pick(sizeof kVdc / sizeof kVdc[0])];
    if (chance(70)) word = (word & ~(0xFu << 27)) | (1 + pick(15)) << 27;  // a reply slot
    uint32_t len = (word >> 31) ? (word & 0x1F) : 0;
    m->word = word;
    m->count = chance(75) ? 4 + 4 * len : edge();
    for (uint32_t i = 0; i < 32; ++i) m->payload[i] = chance(50) ? 0x12345678 : edge();
  }

  // A bus-master request: edge values but for its buffer, which the engine
  // moves data into and out of: where the caller has nothing, at the guard
  // page's edge or in the caller's own buffer, the length within it (or a
  // contiguous block of the caller's). An arbitrary number could name the
  // fuzz's own memory, its allocator's heap among it, which a transfer may
  // rightly overwrite out of the sanitizer's sight.
  void build_bm(vyrhw_bm_req* b) {
    auto* w = reinterpret_cast<uint32_t*>(b);
    for (uint32_t i = 0; i < sizeof *b / 4; ++i) w[i] = edge();
    switch (pick(4)) {
      case 0:
        if (b->length > sizeof out_ || chance(50)) b->length = 1 + pick(sizeof out_);
        b->buffer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out_));
        break;
      case 1:
        if (b->length > kPage || chance(50)) b->length = 1 + pick(kPage);
        b->buffer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(guard_.at_edge(b->length, pick(2) ? 0 : 4)));
        break;
      case 2: b->buffer = one_of(mem_, static_cast<uint32_t>(no_mans_land())); break;
      default: b->buffer = static_cast<uint32_t>(no_mans_land()); break;
    }
  }

  void build_kobj(uint32_t word, uint32_t* w) {
    auto* k = reinterpret_cast<vyrhw_kobj_req*>(w);
    k->op = chance(90) ? pick(8) : edge();
    std::vector<uint32_t>& ids = word == VYRHWIOC_SEM ? sems_ : events_;
    if (k->op == VYRHW_KOBJ_CREATE) {
      k->key_or_id = chance(80) ? 0x484B0000u + pick(4) : edge();
      k->value = static_cast<int32_t>(chance(70) ? std::array<uint32_t, 4>{0, 1, 255, 0xFFFFFFF0}[pick(4)] : edge());
    } else {
      k->key_or_id = one_of(ids, edge());
      if (k->op == VYRHW_KOBJ_LIST) {
        k->value = static_cast<int32_t>(pointer(116));
      } else {
        k->value = static_cast<int32_t>(chance(60) ? std::array<uint32_t, 4>{0, 1, 2, 0xFFFFFFFF}[pick(4)] : edge());
      }
    }
    k->result = static_cast<int32_t>(chance(50) ? pick(2) : edge());
  }

  void build_shm(uint32_t word, uint8_t* r) {
    auto* s = reinterpret_cast<vyrhw_shm_named_req*>(r);
    s->size = chance(70) ? std::array<uint32_t, 4>{1, 4096, 8192, 0x10000}[pick(4)] : edge();
    static constexpr const char* kNames[] = {"HWLFramex0", "HWLFIRMWARE", "x", ""};
    if (word == VYRHWIOC_SHM_ALLOC && chance(30)) {
      // The frame block the clean-ups repair (always of its full size).
      std::snprintf(s->name, sizeof s->name, "%s", kFrameName);
      s->size = sizeof(HWLFramex);
    } else if (chance(85)) {
      std::snprintf(s->name, sizeof s->name, "%s", kNames[pick(4)]);
    } else {
      std::memset(s->name, 'n', sizeof s->name);  // no terminator
    }
    s->address = word == VYRHWIOC_SHM_FREE ? one_of(shm_, edge()) : edge();
    s->existed = edge();
  }

  // A reservation or release: mostly kinds with clean-ups and ids their
  // records can name, on a frame block whose records are scribbled on
  // first (counts, ids, element numbers, tags; register words only where
  // no register is, so that the chip model keeps its shape).
  void build_hw(uint32_t* w) {
    w[0] = chance(95) ? 0 : edge();
    w[1] = chance(90) ? pick(26) : edge();
    switch (w[1]) {
      case LLD_HW_CA: w[2] = chance(85) ? 0x68776CB9 + pick(0x5A) : edge(); break;
      case LLD_HW_TSPF: w[2] = chance(70) ? 4 * pick(kHwlFramexTspf.record_bytes / 4 + 16) : edge(); break;
      case LLD_HW_VC: w[2] = chance(80) ? (pick(4) << 20 | pick(9) << 16) : edge(); break;
      case LLD_HW_TSPI:
        w[2] = chance(80) ? (0x10000 | (chance(50) ? 0x4000 | pick(0x40) << 8 | pick(16) : 0)) : edge();
        break;
      case LLD_HW_FRAMEWORK:
        w[2] = chance(80) ? (pick(4) << 24 | std::array<uint32_t, 4>{0x10001, 0x10002, 0x10, 3}[pick(4)]) : edge();
        break;
      default: w[2] = chance(80) ? pick(14) : edge(); break;
    }
    if (!frames_.empty() && chance(70)) {
      scribble(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(one_of(frames_, 0))));
    }
  }

  void scribble(uint8_t* block) {
    if (!block) return;
    auto word = [block](uint32_t offset) -> uint32_t& { return *reinterpret_cast<uint32_t*>(block + offset); };
    for (uint32_t n = pick(6); n > 0; --n) {
      const HwlFramexArea& a = kHwlFramexAreas[pick(sizeof kHwlFramexAreas / sizeof kHwlFramexAreas[0])];
      const uint32_t at = a.offset + 4 * pick(a.end() - a.offset > 4096 ? 1024 : (a.end() - a.offset) / 4);
      word(at) = chance(60) ? pick(4) : edge();
    }
    if (chance(40)) {
      // A stream-processor object: a tag, a count and a register word that
      // names no register (or the processor block's last word).
      static constexpr const char kTags[][5] = {"_PID", "_PSI", "SUBS", "pipe", "_PVR", "_TPS", "tabl", "CHKP", "441k"};
      const uint32_t object = kHwlFramexTspf.offset + 4 * pick(kHwlFramexTspf.record_bytes / 4 - 32);
      word(object) = HwlTspfTag(kTags[pick(9)]);
      word(object + 20) = pick(3);
      for (uint32_t reg : {kHwlTspfPidRegister, kHwlTspfPvrRegister}) {
        if (object + reg + 4 <= kHwlFramexTspf.end()) word(object + reg) = chance(50) ? 0x7FFC : 0x10000 + edge();
      }
    }
  }

  void build_pm(uint32_t* w) {
    w[0] = edge();
    w[1] = chance(80) ? pick(2) : edge();
    if (chance(10)) {
      w[2] = chance(50) ? 0xFFFFFFFD : 0xFFFFFFFE;  // the deferred mode
      w[3] = 0xFFFFFFFF;
    } else {
      w[2] = chance(60) ? 1u << pick(32) : edge();
      w[3] = chance(60) ? 1u << pick(32) : edge();
    }
  }

  // Mostly a table the model wakes from at once (its last entry reads the
  // chip's identity word), with entries that do not wake before it; else
  // one the checks refuse.
  void build_xclk(uint32_t* w) {
    w[0] = chance(90) ? pick(4) : XCLK_MAX_DELAY_UNIT + 1 + pick(100);
    uint32_t* table = w + 1;
    if (chance(15)) {
      static constexpr uint32_t kRefused[][3] = {{0, 1, 2}, {0x40000000, 1, 2}, {0xC0000000, 1, 2}, {0x8A2, 1, 2}};
      std::memcpy(table, kRefused[pick(4)], 12);
      return;
    }
    const uint32_t n = pick(4);
    for (uint32_t i = 0; i < n; ++i) {
      table[3 * i] = chance(70) ? 4 * (1 + pick(0x3FFF)) : 0xA3000000 + 4 * pick(0x1000);
      table[3 * i + 1] = edge();
      table[3 * i + 2] = pick(3);
    }
    table[3 * n] = 0xF00;
    table[3 * n + 1] = 0xFFFF;
    table[3 * n + 2] = 2;
  }

  void build_rtc(uint32_t* w) {
    w[0] = chance(90) ? pick(7) : edge();
    w[1] = chance(90) ? 0 : edge();
    const uint32_t parts[] = {2000 + pick(100), pick(12), pick(31), pick(24), pick(60), pick(60)};
    for (int i = 0; i < 6; ++i) w[2 + i] = chance(90) ? parts[i] : edge();
    w[8] = edge();
  }

  void build_vidmem(uint32_t* w) {
    auto* v = reinterpret_cast<vyrhw_vidmem_op*>(w);
    v->op = chance(90) ? pick(8) : edge();
    v->chip = chance(90) ? 0 : edge();
    switch (v->op) {
      case VYRHW_VIDMEM_INIT:
        v->a = chance(70) ? 64u << 20 : edge();
        v->b = chance(70) ? 1 + pick(2) : edge();
        v->c = chance(70) ? 32u << 20 : edge();
        v->d = edge();
        v->e = chance(80) ? 4u << 20 : edge();
        break;
      case VYRHW_VIDMEM_ALLOC:
        v->a = chance(70) ? std::array<uint32_t, 5>{0x1, 0x2, 0x21, 0x10, 0}[pick(5)] : edge();
        v->b = chance(70) ? std::array<uint32_t, 4>{1, 128, 4096, 0x100000}[pick(4)] : edge();
        v->c = chance(70) ? std::array<uint32_t, 4>{0, 4, 4096, 3}[pick(4)] : edge();
        v->e = chance(70) ? std::array<uint32_t, 5>{1, 2, 3, 0x31, 0x20003}[pick(5)] : edge();
        break;
      case VYRHW_VIDMEM_SHARE: v->a = one_of(vidmem_, edge()); break;
      case VYRHW_VIDMEM_FREE:
        v->b = chance(70) ? 0x10000000 : edge();
        v->a = chance(70) ? v->b + one_of(vidmem_, 0) : edge();
        break;
      case VYRHW_VIDMEM_DUMP:
        v->a = pointer(12);
        v->b = chance(50) ? pick(4) : edge();  // rows: the own buffer holds 4
        break;
      default:
        v->a = edge();
        v->b = edge();
        break;
    }
  }

  void build_pll(uint8_t* r) {
    HFW_PLL_INFO desc = {};
    HFW_PLL_REQUEST req = {};
    if (chance(70)) {
      req.dwRefFrequency = chance(80) ? 54000000 : edge();
      req.ePll = chance(80) ? 1 + pick(8) : edge();
      req.dwTap = chance(80) ? pick(HFW_PLL_TAPS) : edge();
      req.dwDesiredFrequency =
          chance(80) ? std::array<uint32_t, 5>{148500000, 74250000, 27000000, 12288000, 100000000}[pick(5)] : edge();
      req.bFullSequence = pick(2);
      req.bCalcOnly = chance(30);
    } else {
      for (uint32_t& x : reinterpret_cast<uint32_t(&)[sizeof req / 4]>(req)) x = edge();
      for (uint32_t& x : reinterpret_cast<uint32_t(&)[sizeof desc / 4]>(desc)) x = chance(70) ? 0 : edge();
    }
    desc.dwRefFrequency = chance(50) ? 54000000 : desc.dwRefFrequency;
    desc.ePll = chance(50) ? req.ePll : desc.ePll;
    std::memcpy(r, &desc, sizeof desc);
    std::memcpy(r + 212, &req, sizeof req);
    auto* w = reinterpret_cast<uint32_t*>(r);
    for (int i = 408 / 4; i < 580 / 4; ++i) w[i] = chance(60) ? pick(64) : edge();
    // Selectors of taps, gates and multiplexers, and their values.
    w[580 / 4] = chance(70) ? pick(HFW_PLL_TAPS + 2) : edge();
    w[584 / 4] = chance(70) ? pick(HFW_PLL_GATES + 2) : edge();
    w[588 / 4] = chance(70) ? pick(HFW_PLL_MUXES + 2) : edge();
    for (int i = 592 / 4; i < 604 / 4; ++i) w[i] = chance(70) ? pick(16) : edge();
  }

  // Stream requests on a few elements, so that set-ups, starts, validations
  // and stops meet. Lists are built in the caller's own buffer; buffers at
  // bus addresses lie in the first page (where the caller has nothing), in
  // its own memory (user virtual memory) or in its contiguous blocks.
  void build_strmif(VyrSiRequest* q) {
    q->sub_command = chance(35) ? VYR_SI_ELEMENT_INITIALIZE : chance(92) ? 1 + pick(22) : edge();
    q->element = chance(85) ? std::array<uint32_t, 5>{0, 1, 2, 3, 127}[pick(5)] : edge();
    for (uint32_t* a : {&q->arg8, &q->arg12, &q->arg16, &q->arg20, &q->arg24}) *a = chance(75) ? pick(6) : edge();
    VyrSiElementConfig& c = q->config;
    c.direction = chance(80) ? pick(2) : edge();
    c.linked = chance(70) ? VYR_SI_NO_LINK : chance(80) ? pick(4) : edge();
    c.looping = chance(80) ? 0 : edge();
    c.burst_code = chance(75) ? 4 : chance(70) ? pick(9) : edge();
    c.chain_on_validation = pick(2);
    c.flush = pick(2);
    c.fifo_lag = edge();
    c.start_position = edge();
    c.buf_empty = pick(2);
    c.pull_mode = edge();
    c.pipe = edge();
    c.threshold = edge();
    c.end_des = pick(2);
    c.end_src = pick(2);
    switch (q->sub_command) {
      case VYR_SI_ELEMENT_INITIALIZE: {
        auto* list = reinterpret_cast<VyrSiBufferEntry*>(out_);
        const uint32_t slots = sizeof out_ / sizeof(VyrSiBufferEntry);
        uint32_t n = pick(slots - 1);
        const uint32_t kind = chance(60) ? VYR_SI_MEM_BUS : chance(75) ? VYR_SI_MEM_USER : 0;
        for (uint32_t j = 0; j < n; ++j) {
          VyrSiBufferEntry& en = list[j];
          en.index = static_cast<int32_t>(chance(99) ? j : edge());
          en.kind = chance(98) ? kind : edge();
          if (en.kind == VYR_SI_MEM_USER) {
            en.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mine_)) + 16 * pick(8);
            en.length = chance(80) ? 16 * (1 + pick(16)) : pick(64);
          } else if (en.kind == VYR_SI_MEM_BUS) {
            en.address = chance(90) ? 16 * (1 + pick(255)) : edge() & 0xFF0u;
            en.length = chance(80) ? 128 * (1 + pick(8)) : edge();
          } else {
            en.address = one_of(mem_, edge());
            en.length = chance(80) ? 128 * (1 + pick(8)) : edge();
          }
          en.flag = pick(2);
          en.int_offset = chance(60) ? VYR_SI_NO_INT_POINT : chance(80) ? pick(1024) : edge();
          en.channel = chance(90) ? 1 : edge();
        }
        list[n] = {0, 0, chance(90) ? -1 : static_cast<int32_t>(edge()), 0, 0, 0, 1};
        q->user_pointer = chance(85) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list))
                                     : static_cast<uint32_t>(no_mans_land());
        q->user_length = chance(85) ? (n + 1) * sizeof(VyrSiBufferEntry) : chance(50) ? edge() : pick(sizeof out_);
        if (q->user_pointer == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list)) && q->user_length > sizeof out_)
          q->user_length = chance(50) ? sizeof out_ : VYR_SI_LIST_BYTES + 28;  // refused before any copy
        break;
      }
      case VYR_SI_GET_BUFFER_STATUS:
      case VYR_SI_GET_CHIP_INFO: {
        // Written back: the own buffer up to its size, else where the caller has nothing.
        uint32_t len = chance(70) ? 4 * pick(sizeof out_ / 4 + 1) : edge();
        q->user_length = len;
        q->user_pointer = len <= sizeof out_ && chance(80) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out_))
                                                           : static_cast<uint32_t>(no_mans_land());
        break;
      }
      case VYR_SI_ALIGN_DATA_BLOCK:
        // Aligning writes at base + buffer address: a base of 0 keeps that in
        // the buffers the caller named (or the first page).
        q->arg16 = 0;
        break;
      case VYR_SI_BUFFER_SPLIT:
        q->arg12 = chance(60) ? 0 : static_cast<uint32_t>(no_mans_land());  // only read
        q->arg16 = edge();
        q->arg24 = pick(3);
        break;
      case VYR_SI_STOP_FIFO_WRITE_CLIENT:
      case VYR_SI_STOP_UNI_BUFFER:
      case VYR_SI_CLIENT_RESET: q->arg12 = chance(70) ? pick(40) : edge(); break;
      default: break;
    }
  }

  unsigned long value_for(uint32_t word) {
    switch (word) {
      case VYRHWIOC_MSGQ_DELETE:
      case VYRHWIOC_MSGQ_POLL:
      case VYRHWIOC_MSGQ_FLUSH: return queue();
      default: return edge();
    }
  }

  // Where the record goes: mostly the caller's own buffer; else just inside
  // or across the guard page, or where the caller has nothing.
  unsigned long place(uint32_t bytes) {
    uint8_t* at;
    uint32_t past = 0;  // bytes of the record that lie in the guard page
    switch (chance(80) ? 0 : 1 + pick(3)) {
      case 0: at = mine_; break;
      case 1: at = guard_.at_edge(bytes, 0); break;
      case 2:
        past = 1 + pick(bytes);
        at = guard_.at_edge(bytes, past);
        break;
      default: return no_mans_land();
    }
    std::memcpy(at, rec_, bytes - past);
    placed_ = past == 0 ? at : nullptr;  // read back only when whole
    return reinterpret_cast<uintptr_t>(at);
  }

  // The register-list command: a header {count << 4} and 12-byte entries.
  // Reads anywhere; writes only at the end of the window and past it, so
  // that the chip model keeps its shape for the rest of the run.
  unsigned long place_register_list() {
    uint32_t count = chance(70) ? pick(4) : edge() >> 4;
    uint32_t list[1 + 3 * 4] = {count << 4 | (chance(90) ? 0 : pick(16))};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t op = pick(16);
      bool write = op >= 2 && op != 8 && op != 10;
      uint32_t off = write ? (chance(50) ? 0xFFFC : edge()) : (chance(70) ? 4 * pick(0x4000) : edge());
      list[1 + 3 * i] = (off << 4) | op;
      list[2 + 3 * i] = edge();
      list[3 + 3 * i] = edge();
    }
    uint32_t past = chance(80) ? 0 : chance(50) ? 0 : 12;
    uint8_t* at = past == 0 && chance(80) ? mine_ : guard_.at_edge(sizeof list, past);
    std::memcpy(at, list, sizeof list - past);
    return reinterpret_cast<uintptr_t>(at);
  }

  // Remembers what a successful call handed out, so that later records name it.
  void learn(uint32_t word, int r, unsigned long arg) {
    if (arg != reinterpret_cast<uintptr_t>(placed_) || !placed_) return;
    const auto* w = reinterpret_cast<const uint32_t*>(placed_);
    switch (word) {
      case VYRHWIOC_MSGQ_CREATE:
        if (r == 0) {
          queues_.push_back(w[0]);
          if (reinterpret_cast<const uint32_t*>(rec_)[0] == VYR_MSG_TYPE_FROM_HKD) replies_.push_back(w[0]);
          last_client_ = client_;
        }
        break;
      case VYRHWIOC_MEM_ALLOC:
        if (r != -1) {
          mem_.push_back(w[1]);
          ++allocations_;
        }
        break;
      case VYRHWIOC_SHM_ALLOC:
        if (r == 0) {
          const auto* q = reinterpret_cast<const vyrhw_shm_named_req*>(placed_);
          shm_.push_back(q->address);
          if (std::strcmp(q->name, kFrameName) == 0 && q->size == sizeof(HWLFramex)) frames_.push_back(q->address);
          ++allocations_;
        }
        break;
      case VYRHWIOC_SHM_FREE:
        if (r == 0) {
          // The mapping is gone: no more scribbling there.
          const uint32_t address = reinterpret_cast<const vyrhw_shm_named_req*>(placed_)->address;
          frames_.erase(std::remove(frames_.begin(), frames_.end(), address), frames_.end());
        }
        break;
      case VYRHWIOC_HW_ALLOC:
      case VYRHWIOC_HW_FREE:
        if (r == 0 && lld_hw_cleanup_block() && lld_hw_cleanup_block_size() >= kHwlComponentAreaEnd) ++reservations_;
        break;
      case VYRHWIOC_SEM:
      case VYRHWIOC_EVENT: {
        const auto* k = reinterpret_cast<const vyrhw_kobj_req*>(placed_);
        if (r == 0 && k->op == VYRHW_KOBJ_CREATE && k->result == 0) {
          (word == VYRHWIOC_SEM ? sems_ : events_).push_back(static_cast<uint32_t>(k->value));
          ++allocations_;
        }
        break;
      }
      case VYRHWIOC_VIDMEM: {
        const auto* v = reinterpret_cast<const vyrhw_vidmem_op*>(placed_);
        if (v->op == VYRHW_VIDMEM_ALLOC && v->result != 0) {
          vidmem_.push_back(v->d);
          ++allocations_;
        }
        break;
      }
      case VYRHWIOC_MSGQ_WAIT:
        if (r == 0) ++messages_;  // a message came back through a queue
        break;
      case VYRHWIOC_STRMIF: {
        const auto* q = reinterpret_cast<const VyrSiRequest*>(placed_);
        // Set-ups whose list passed every check (the video memory may have
        // run out: 1), and requests that only succeed on an element with
        // descriptors.
        static constexpr uint32_t kDeep[] = {
            VYR_SI_GET_BUFFER_STATUS,     VYR_SI_BUFFER_VALIDATE,     VYR_SI_START,
            VYR_SI_GET_ACTIVE_DESCRIPTOR, VYR_SI_SET_INTERRUPT_POINT, VYR_SI_RESET_INTERRUPT_POINT};
        if (r == 0 && q->sub_command == VYR_SI_ELEMENT_INITIALIZE && q->result <= 1) ++streams_;
        for (uint32_t sub : kDeep) {
          if (r == 0 && q->sub_command == sub && q->result == 0) ++streams_;
        }
        break;
      }
      default:
        if ((word >> 16) == 0xC260 && w[604 / 4] == HFW_PLL_OK) ++plls_;  // a PLL request that succeeded
        break;
    }
    if (word == VYRHWIOC_INTS_DISABLE && r == 0) saved_status_ = w[0];
  }

  Bits rng_;
  int fds_[2];
  uint8_t* kernel_;
  GuardedPage guard_;
  Watchdog dog_;
  alignas(8) uint8_t rec_[640];
  alignas(8) uint8_t mine_[640];
  alignas(8) uint8_t out_[640];
  uint8_t* placed_ = nullptr;
  uint32_t client_ = 0;       // 0 or 1: the file of this call
  uint32_t last_client_ = 0;  // the file that made the newest queue
  uint32_t saved_status_ = 0;
  std::vector<uint32_t> queues_, replies_, sems_, events_, mem_;
  std::vector<uint32_t> shm_;
  std::vector<uint32_t> vidmem_;
  std::vector<uint32_t> frames_;  // the caller's mappings of the frame block
  uint32_t calls_[256] = {};
  uint32_t successes_ = 0;
  uint32_t allocations_ = 0;   // kernel, video and shared memory, kernel objects
  uint32_t messages_ = 0;      // messages taken from a queue
  uint32_t plls_ = 0;          // PLL requests that succeeded
  uint32_t streams_ = 0;       // stream requests that reached set-up elements
  uint32_t reservations_ = 0;  // reservations and releases with a clean-up block registered
};

// The two clients of a fuzz, on a started host machine: both files of the
// door open, video memory as the chip library's start-up leaves it (the
// fuzz may rebuild it), and the frame block mapped and registered for the
// clean-ups, as the chip library's first open leaves it.
struct Clients {
  int a = -1;
  int b = -1;
  uint32_t frame = 0;  // the caller's address of the frame block
};
// 0 when both are open and set up, else the step that failed (1 to 4).
inline int open_clients(Clients* c) {
  c->a = hd::open(kDev, O_RDWR);
  c->b = hd::open(kDev, O_RDWR);
  if (c->a < 0 || c->b < 0) return 1;
  vyrhw_vidmem_op init{};
  init.op = VYRHW_VIDMEM_INIT;
  init.a = 64u << 20;
  init.b = 1;
  init.c = 32u << 20;
  init.e = 4u << 20;
  if (kio(c->a, VYRHWIOC_VIDMEM, &init) != 0) return 2;
  vyrhw_shm_named_req frame{};
  frame.size = sizeof(HWLFramex);
  std::snprintf(frame.name, sizeof frame.name, "%s", kFrameName);
  if (kio(c->a, VYRHWIOC_SHM_ALLOC, &frame) != 0) return 3;
  c->frame = frame.address;
  vyrhw_cleanup_req cleanup{};
  std::snprintf(cleanup.name, sizeof cleanup.name, "%s", kFrameName);
  if (kio(c->a, VYRHWIOC_HW_SET_CLEANUP, &cleanup) != 0) return 4;
  return 0;
}
inline void close_clients(Clients* c) {
  if (c->a >= 0) hd::close(c->a);
  if (c->b >= 0) hd::close(c->b);
  c->a = c->b = -1;
}

}  // namespace lldfuzz
