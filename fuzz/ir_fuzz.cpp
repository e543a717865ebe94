// Scancodes of the infrared receiver through board control's IR thread
// (irTask on /dev/uirt0): the NEC word checks, the repeat code and the
// rules of a held key, the codes that piled up in the driver while no read
// waited, each key dispatched to the board events' subscribers. The thread
// runs as board control runs it, on the manual clock: a code comes while
// the thread waits in its read, the given milliseconds after the previous
// one; the thread ends at the end of the receiver's input.
//
// Input: codes, each {gap, code (4 bytes, little-endian)}: the gap is the
// milliseconds since the previous code (bits 0-6, times 10 with bit 7 set),
// or 0 for a code sent at once after the previous one, before the thread
// has read again (it was waiting in the driver). Every key must come from
// the IR source and be a key of the IR map the thread may give (not POWER,
// not INVALID), at most one a code: a fresh code's key is its command's, a
// repeat code's a key that repeats.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/board/ir_fifo.h"
#include "platform/clock/clock.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint64_t kMs = 1000000;
constexpr size_t kCodeBytes = 5;
constexpr size_t kMostCodes = 512;

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
char g_fifo[PATH_MAX];
std::atomic<uint32_t> g_keys{0};
std::atomic<uint32_t> g_last_key{0};
std::atomic<pid_t> g_reader{0};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "ir fuzz: %s\n", what);
  std::abort();
}

bool repeats(uint32_t key) {
  for (uint32_t c = 0; c < 256; ++c)
    if (bcm_ir_keymap[c] == key && bcm_ir_IsRepeatable(static_cast<uint8_t>(c))) return true;
  return false;
}

bool may_give(uint32_t key) {
  if (key < KOVA_KEY_TV) return false;
  for (uint32_t k : bcm_ir_keymap)
    if (k == key) return true;
  return false;
}

int receive(void*, uint32_t id, const void* payload, uint32_t length) {
  if (id != BCM_EVENT_KEY) return 0;
  BcmKeyEvent e{};
  if (!payload || length != sizeof e) fail("a key event of another size");
  std::memcpy(&e, payload, sizeof e);
  if (e.source != BCM_KEY_SOURCE_IR) fail("a key from another source");
  if (!may_give(e.key)) fail("a key the IR map does not give");
  g_last_key = e.key;
  ++g_keys;
  return 0;
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  g_bcmDbg = 0;
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Os_Initialize(1) != 1) fail("the chip library's OS layer did not start");
  VyrCore_HostSetSleeper([](uint32_t) {});
  if (VyrCore_Initialize() != 0) fail("the core services did not start");
  bcm_event_Init();
  bcm_event_Enable(1);
  if (bcm_event_Subscribe(BCM_EVENT_KEY, receive, nullptr) != 0) fail("bcm_event_Subscribe");
  // The receiver's FIFO is the target's: the board lets it go, so that the
  // thread sees the end of its input when the target closes its end.
  board::ir_power_off();
  if (bfs::resolve(kIrDevice, g_fifo, sizeof g_fifo) != 0) fail("the receiver's node");
  struct stat st;
  if (::stat(g_fifo, &st) != 0 || !S_ISFIFO(st.st_mode)) fail("the receiver is no FIFO");
}

// A file of the thread's /proc folder.
bool task_file(pid_t tid, const char* name, char* text, size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", static_cast<int>(tid), name);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, size - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  return true;
}

// Whether the thread sleeps in its read of the receiver with nothing left
// to read: it has handled every code sent (a thread woken by a code is
// still in the read, but running, until it has taken it).
bool waiting(int fifo) {
  const pid_t tid = g_reader.load();
  if (tid == 0) return false;
  char text[512];
  if (!task_file(tid, "syscall", text, sizeof text) || std::atol(text) != SYS_read) return false;
  if (!task_file(tid, "stat", text, sizeof text)) return false;
  const char* state = std::strrchr(text, ')');
  if (!state || state[1] != ' ' || state[2] != 'S') return false;
  int left = -1;
  return ::ioctl(fifo, FIONREAD, &left) == 0 && left == 0;
}

void wait_for_read(int fifo) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!waiting(fifo)) {
    if (std::chrono::steady_clock::now() > until) fail("the IR thread did not come back to its read within 60 s");
    sched_yield();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boot();
  g_reader = 0;
  const uint32_t keys_before = g_keys;
  std::thread reader([] {
    // libFuzzer's watchdog alarm is left to the target's own thread: in the
    // IR thread's open of the FIFO it would read as no receiver.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    g_reader = static_cast<pid_t>(::syscall(SYS_gettid));
    irTask(nullptr);
  });
  // Opens when the thread has opened its end; libFuzzer's watchdog alarm may
  // land in the wait (EINTR), as in any write below.
  int fifo;
  do {
    fifo = ::open(g_fifo, O_WRONLY | O_CLOEXEC);
  } while (fifo < 0 && errno == EINTR);
  if (fifo < 0) fail("the receiver's FIFO did not open");
  size_t codes = 0;
  // The keys of the one code sent since the thread last waited.
  uint32_t code = 0, sent = 0, keys_at = g_keys;
  auto check = [&] {
    const uint32_t keys = g_keys - keys_at;
    if (keys > sent) fail("more keys than codes");
    if (sent == 1 && keys == 1) {
      const uint8_t command = static_cast<uint8_t>(code >> 8);
      if (code == 0 && !repeats(g_last_key)) fail("a repeat of a key that does not repeat");
      if (code != 0 && g_last_key != bcm_ir_keymap[command]) fail("a key of another command");
    }
    keys_at = g_keys;
    sent = 0;
  };
  for (size_t at = 0; at + kCodeBytes <= size && codes < kMostCodes; at += kCodeBytes, ++codes) {
    const uint8_t gap = data[at];
    if (gap != 0) {
      wait_for_read(fifo);
      check();
      pc::advance(static_cast<uint64_t>(gap & 0x7F) * (gap & 0x80 ? 10 : 1) * kMs);
    }
    std::memcpy(&code, data + at + 1, 4);
    ++sent;
    ssize_t n;
    do {
      n = ::write(fifo, data + at + 1, 4);
    } while (n < 0 && errno == EINTR);
    if (n != 4) fail("a code did not reach the receiver");
  }
  if (codes) {
    wait_for_read(fifo);
    check();
  }
  ::close(fifo);
  reader.join();
  if (g_keys - keys_before > codes) fail("more keys than codes");
  return 0;
}
