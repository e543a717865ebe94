// Frames of the tuning tool to the LOMA server, as each transport delivers
// them, through the server's frame execution (LOMA_Execute): requests,
// controls (stop, verbose, recording into a file of the board, handle
// registration), calls of the DTT entry points with their parameter
// records by value and by reference, on the tuning core started as board
// control starts it. A UDP datagram is executed as it came (cut at the
// largest frame); TCP reads go through the server's own handling of its
// client (LOMA_TcpReceived: the frames gathered over reads, their magic,
// lengths and records checked, the replies waiting to go, the connection
// ended on bytes that are no frame, and the next read then a new client's);
// serial bytes are read by the server's serial reader (LOMA_ReadSerialFrame,
// its magic, length limits and search for the next start) from a pipe.
//
// Input: {transport, pieces}: the transport byte picks UDP, TCP or the
// serial line (its value modulo 3); then for UDP and TCP pieces of
// {length (2 bytes, little-endian), bytes}, each a datagram or a read (a
// read longer than the server takes at once is several), and for the serial
// line the bytes on the line as they stand.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning_server/loma.h"

namespace {

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
int g_null = -1;
alignas(8) uint8_t g_frame[kLomaFrameBytes];
alignas(8) uint8_t g_replies[kLomaFrameBytes];

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz tuning server: %s\n", what);
  std::abort();
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  g_bcmDbg = 0;
  g_machine = new vyrtest::TestMachine();
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  HwlProcessContext* context = nullptr;
  if (Hwl_Open(0, &context) != 0) fail("Hwl_Open");
  if (bcm_NvmMount() != 0) fail("bcm_NvmMount");
  if (bfs::mkdirs("/mnt/nvram/dtt") != 0) fail("the NVRAM folder");
  bcm_dtt_HostForget();
  bcm_dtt_RecoverAv();
  DTT_HostForget();
  LOMA_HostForget();
  bcm_dtt_AttachTuning();  // board control's services, as its start hands them over
  if (DTT_Initialize() != 0) fail("DTT_Initialize");
  g_null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// The next {length, bytes} piece of the input; false at its end.
bool piece(const uint8_t* data, size_t size, size_t* at, const uint8_t** bytes, size_t* n) {
  if (*at + 2 > size) return false;
  *n = data[*at] | static_cast<size_t>(data[*at + 1]) << 8;
  *at += 2;
  if (*n > size - *at) *n = size - *at;
  *bytes = data + *at;
  *at += *n;
  return true;
}

// Each frame in a buffer of the largest frame, zero-filled as the server's.
void execute(const uint8_t* bytes, uint32_t n) {
  std::memset(g_frame, 0, sizeof g_frame);
  std::memcpy(g_frame, bytes, n);
  LOMA_Execute(g_frame, n);
}

void udp(const uint8_t* data, size_t size) {
  size_t at = 1, n = 0;
  const uint8_t* bytes = nullptr;
  while (piece(data, size, &at, &bytes, &n)) {
    if (n == 0) break;  // an empty datagram ends the server's loop
    execute(bytes, static_cast<uint32_t>(n < kLomaFrameBytes ? n : kLomaFrameBytes));
  }
}

void tcp(const uint8_t* data, size_t size) {
  size_t at = 1, n = 0;
  const uint8_t* bytes = nullptr;
  // What one client sent and was sent back: replies copy the frames received.
  uint64_t received = 0, replied = 0;
  while (piece(data, size, &at, &bytes, &n)) {
    if (n == 0) break;  // a read of nothing: the client went away
    while (n > 0) {
      const uint32_t k = n < LOMA_TcpRoom() ? static_cast<uint32_t>(n) : LOMA_TcpRoom();
      if (k == 0) std::abort();  // the held bytes leave no room for a read
      const int go_on = LOMA_TcpReceived(bytes, k);
      received += k;
      for (uint32_t r; (r = LOMA_TcpTakeReplies(g_replies, sizeof g_replies)) > 0;) replied += r;
      if (replied > received) std::abort();  // a reply of bytes that never came
      bytes += k;
      n -= k;
      if (go_on < 0) return;  // a stop ends the server's loop
      if (go_on == 0) {
        // The server ended the connection: the rest of this read is lost
        // with it, and the next piece is a new client's.
        received = replied = 0;
        break;
      }
    }
  }
}

void serial(const uint8_t* data, size_t size) {
  int line[2];
  if (::pipe2(line, O_CLOEXEC) != 0) fail("pipe");
  ::fcntl(line[1], F_SETPIPE_SZ, 1 << 17);
  size_t done = 1;
  while (done < size) {
    const ssize_t w = ::write(line[1], data + done, size - done);
    if (w <= 0) fail("the line's pipe");
    done += static_cast<size_t>(w);
  }
  ::close(line[1]);
  for (;;) {
    std::memset(g_frame, 0, sizeof g_frame);
    const int n = LOMA_ReadSerialFrame(line[0], g_frame);
    if (n < 0) break;
    if (n == 0) continue;
    if (static_cast<uint32_t>(n) > kLomaFrameBytes) std::abort();
    uint32_t length = 0;
    std::memcpy(&length, g_frame + offsetof(LomaFrame, length), 4);
    LOMA_Execute(g_frame, length);
    std::memcpy(&length, g_frame + offsetof(LomaFrame, length), 4);
    LOMA_WriteSerialFrame(g_null, g_frame, length);
  }
  ::close(line[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  boot();
  LOMA_HostForget();
  switch (data[0] % 3) {
    case 0: udp(data, size); break;
    case 1: tcp(data, size); break;
    default: serial(data, size); break;
  }
  LOMA_HostForget();
  return 0;
}
