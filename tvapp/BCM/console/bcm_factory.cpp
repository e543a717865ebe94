// Factory commands: the command port's reader, the remote's codes and the
// replies.
#include "tvapp/BCM/console/bcm_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/board/board_clock.h"
#include "platform/board/repeats.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// The SoC register whose bit 0x2000 the port sets before it opens the line.
constexpr uint32_t kPortSelectReg = 0xAC4;
constexpr uint32_t kPortSelectBit = 0x2000;

// Reply codes by the reply counter: acknowledge when the command succeeded,
// refusal when not.
constexpr uint8_t kAcknowledge[16] = {0xC2, 0xC7, 0xCB, 0xCC, 0xD3, 0xD4, 0xD8, 0xDD,
                                      0xE3, 0xE4, 0xE8, 0xED, 0xF0, 0xF5, 0xF9, 0xFE};
constexpr uint8_t kRefusal[16] = {0x81, 0x86, 0x8A, 0x8F, 0x92, 0x97, 0x9B, 0x9C,
                                  0xA2, 0xA7, 0xAB, 0xAC, 0xB3, 0xB4, 0xB8, 0xBD};

// The remote's codes that post a command.
struct RemoteRow {
  int32_t code;
  int32_t function;
  int32_t value;
  int32_t set;
};
// clang-format off
constexpr RemoteRow kRemote[] = {
    {0xF8073F, 24, 2, 0},   {0xF80740, 24, 3, 0},   {0xF80741, 5, 50, 1},   {0xF80742, 5, 100, 1},
    {0xF80743, 6, 50, 1},   {0xF80744, 6, 100, 1},  {0xF80746, 1, 4, 1},    {0xF80747, 1, 3, 1},
    {0xF80748, 1, 0, 1},    {0xF80749, 1, 1, 1},    {0xF8074A, 1, 2, 1},    {0xF8074C, 4, 2, 1},
    {0xF8074D, 4, 1, 1},    {0xF8074E, 4, 0, 1},    {0xF8075B, 35, 1, 1},   {0xF8075C, 12, 0, 1},
    {0xF8075F, 11, 100, 1}, {0xF80760, 11, 50, 1},  {0xF80761, 19, 0, 1},   {0xF80762, 16, 19, 1},
    {0xF80763, 16, 20, 1},  {0xF80764, 16, 21, 1},  {0xF80765, 16, 16, 1},  {0xF80766, 16, 22, 1},
    {0xF80767, 16, 0, 0},   {0xF80768, 17, 0, 1},   {0xF8076B, 24, 2, 0},   {0xFC0300, 3, 0, 1},
    {0xFC0301, 3, 1, 1},    {0xFC0302, 3, 3, 1},    {0xFC0303, 3, 16, 1},   {0xFC0304, 3, 4, 1},
    {0xFC0305, 3, 5, 1},    {0xFC0306, 3, 6, 1},    {0xFC0307, 3, 15, 1},   {0xFC0308, 3, 7, 1},
    {0xFC0309, 3, 8, 1},    {0xFC030A, 3, 9, 1},
};
// clang-format on
// The remote's codes that act at once.
constexpr int32_t kRemoteKeyPhoto = 0xF80751;
constexpr int32_t kRemoteRedriveOutput = 0xF80769;
constexpr int32_t kRemoteOutputHigh = (kFactoryModeToggle & 0xFFFF00) | 0x3E;
constexpr int32_t kRemoteOutputLow = (kFactoryModeToggle & 0xFFFF00) | 0x40;

// One command at a time, from either side: set when a command is taken,
// cleared by its reply or at once when nothing is posted.
std::atomic<bool> g_busy{false};
std::atomic<bool> g_factory_mode{false};
// The reply counter and the reply descriptor: a refusal (the port's thread)
// and a reply (the handler's thread) may be sent at the same time.
std::mutex g_reply_lock;
uint32_t g_reply_counter = 0;
BcmFactoryCommand g_port_record{};
BcmFactoryCommand g_remote_record{};
int g_port_fd = -1;
int g_reply_fd = -1;

// The lines a flood of the factory port repeats (each byte, each command
// refused while another runs): the first ones of a second printed, the rest
// counted into a line a second.
board::Repeats g_port_bytes{"factory port bytes"};
board::Repeats g_busy_refusals{"factory commands refused while one runs"};
board::Repeats g_port_refusals{"factory refusals"};

void say_count(const char* text) { bcm_dbg_Print(BCM_DBG_ALWAYS, "%s", text); }

void refuse_busy() {
  if (!board::repeats_let(&g_busy_refusals, say_count)) return;
  bcm_dbg_Print(BCM_DBG_ALWAYS, "\n DEBUG: It is processing Factory command, please send command later. : %s, %d \n",
                BCM_SOURCE_FILE, __LINE__);
}

void port_write(int fd, const void* bytes, size_t size) {
  if (fd >= 0 && ::write(fd, bytes, size) < 0) {
    // Nobody listening on the factory side: nothing to do about it.
  }
}

// The port's reply descriptor, opened on first use (the caller holds the
// reply lock): -1 when the port cannot be opened. The line is the port
// thread's, set up before it read the command that a reply answers; it is
// not set up again here, as that flushes the line both ways and would lose
// the bytes still on it (the echo of the command's line, a line typed
// after it).
int reply_fd() {
  if (g_reply_fd < 0) {
    const int fd = bfs::open(kFactoryPort, O_RDWR | O_NOCTTY);
    if (fd < 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "uart_Send: g_uart_Fd not initialized");
      return -1;
    }
    g_reply_fd = fd;
  }
  return g_reply_fd;
}

// The reply's first bytes: the next code of the acknowledge or the refusal
// table, its complement and the number of data bytes.
void reply_head(bool acknowledged, uint8_t data, uint8_t* out) {
  const uint32_t i = g_reply_counter & 15;
  out[0] = acknowledged ? kAcknowledge[i] : kRefusal[i];
  g_reply_counter = i + 1;
  out[1] = static_cast<uint8_t>(~out[0]);
  out[2] = data;
}

// A port command that came while another was being handled: the port is
// answered with a refusal without data, so that a client that paces itself
// by the replies is not left waiting.
void refuse_port() {
  refuse_busy();
  std::lock_guard<std::mutex> hold(g_reply_lock);
  const int fd = reply_fd();
  if (fd < 0) return;
  uint8_t out[3] = {};
  reply_head(false, 0, out);
  if (board::repeats_let(&g_port_refusals, say_count))
    bcm_dbg_Print(BCM_DBG_ALWAYS, " DEBUG: Factory refusal: 0x%x : %s, %d \n", out[0], BCM_SOURCE_FILE, __LINE__);
  port_write(fd, out, sizeof out);
}

// An 'f' line of the port.
void port_command(const char* line) {
  const int32_t code = static_cast<int8_t>(line[1]);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "\n DEBUG: BCM Factory command = 0x%x: %s, %d \n", static_cast<unsigned>(code),
                BCM_SOURCE_FILE, __LINE__);
  // The record may still be in the handler's hands: a second command waits
  // for the first one's reply, as on the remote side, and is refused.
  if (g_busy.exchange(true)) {
    refuse_port();
    return;
  }
  BcmFactoryCommand r = g_port_record;  // `set` stays as it was
  r.origin = FACTORY_ORIGIN_PORT;
  r.code = code;
  r.value = static_cast<uint8_t>(line[5]) << 8 | static_cast<uint8_t>(line[6]);
  r.function = 0;
  r.selector = 0;
  r.result = 0;
  switch (r.code) {
    case 'a':
      bcm_dbg_Raw("~~~~~~~~~~~~~Load Channel Map~~~~~~~~~~~~~~~~~\n");
      r.function = 24;
      r.value = 2;
      r.set = 0;
      break;
    case 'c':
      r.function = 8;
      r.selector = 2;
      break;
    case 'r': r.function = 26; break;
    case 's':
      bcm_dbg_Raw("Set Input Source\n");
      r.function = 3;
      if (line[2] >= '1' && line[2] <= '9') {
        r.value = line[2] - '1';
      } else if (line[2] == 'a') {
        r.value = 9;
      } else {
        g_busy = false;
        return;
      }
      break;
    default:
      bcm_dbg_Print(BCM_DBG_ALWAYS, "\n DEBUG: BCM Factory command not support: %s, %d \n", BCM_SOURCE_FILE, __LINE__);
      g_busy = false;
      return;
  }
  g_port_record = r;
  bcm_event_Disptach(BCM_EVENT_FACTORY_COMMAND, &g_port_record, sizeof g_port_record);
}

}  // namespace

void bcm_factory_uart_thread(void*) {
  bcm::cancel_off();
  uartTask();
}

void uartTask() {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "uartTask:Started");
  // Not a wait for input: the thread is ended only where it reads.
  board::usleep(1000000);
  VyrCore_WriteReg32(0, kPortSelectReg, VyrCore_ReadReg32(0, kPortSelectReg) | kPortSelectBit);
  const int fd = bfs::open(kFactoryPort, O_RDWR | O_NOCTTY);
  if (fd >= 0) bcm_uart_Configure(fd, 115200);
  g_port_fd = fd;
  BcmFactoryLine line{};
  for (;;) {
    char c = 0;
    const ssize_t n = bcm::read_input(fd, &c, 1);
    // A signal only interrupts the wait; the end of the line or an error
    // ends the port.
    if (n < 0 && errno == EINTR) continue;
    if (n == 1 && (g_bcmDbg & BCM_DBG_WARN) && board::repeats_let(&g_port_bytes, say_count))
      bcm_dbg_Print(BCM_DBG_WARN, "#########  read_count = %d  %c %x #########\n", static_cast<int>(n), c,
                    static_cast<unsigned char>(c));
    if (n != 1) {
      if (fd >= 0) ::close(fd);
      g_port_fd = -1;
      bcm_dbg_Print(BCM_DBG_ALWAYS, "uartTask:Stopped");
      return;
    }
    bcm_factory_PortByte(fd, &line, c);
  }
}

void bcm_factory_PortByte(int fd, BcmFactoryLine* line, char c) {
  if (c != '\r') {
    line->text[line->index] = c;
    port_write(fd, &c, 1);
    if (++line->index == sizeof line->text) line->index = 0;
    return;
  }
  line->text[line->index] = 0;
  port_write(fd, "\r\n", 2);
  line->index = 0;
  if (line->text[0] != 'f') {
    bcm_hostlink_ProcessMessage(line->text, 1);
  } else {
    port_command(line->text);
  }
  // Every line starts from an empty buffer.
  std::memset(line->text, 0, sizeof line->text);
}

void bcm_factory_Close() {
  if (g_port_fd >= 0) ::close(g_port_fd);
  g_port_fd = -1;
  std::lock_guard<std::mutex> hold(g_reply_lock);
  if (g_reply_fd >= 0) ::close(g_reply_fd);
  g_reply_fd = -1;
}

int32_t bcm_factory_RemoteNotify(const uint8_t* payload, uint32_t length, uint32_t origin, uint32_t) {
  if (origin != FACTORY_ORIGIN_REMOTE) return BCM_ERR_NOT_NOW;
  if (!payload || length < 3) return BCM_ERR_INVALID;
  bcm_factory_ProcessRemote(payload);
  return BCM_SUCCESS;
}

void bcm_factory_ProcessRemote(const uint8_t* payload) {
  // Each byte comes least significant bit first.
  const int32_t customer = bcm_reverse_bits8(payload[0]) << 8 | bcm_reverse_bits8(payload[1]);
  const int32_t command = bcm_reverse_bits8(payload[2]);
  const int32_t code = customer << 8 | command;
  bcm_dbg_Print(BCM_DBG_ALWAYS, "\n DEBUG: IR factory, customer code = 0x%x, command = 0x%x : %s, %d \n",
                static_cast<unsigned>(customer), static_cast<unsigned>(command), BCM_SOURCE_FILE, __LINE__);
  if (code == kFactoryModeToggle) g_factory_mode = !g_factory_mode;
  if (!g_factory_mode) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "\n DEBUG: It is not in Factory command mode. : %s, %d \n", BCM_SOURCE_FILE,
                  __LINE__);
    return;
  }
  if (g_busy.exchange(true)) {
    refuse_busy();
    return;
  }
  switch (code) {
    case kRemoteKeyPhoto:
      BCM_DispatchKey(BCM_KEY_SOURCE_FACTORY, KOVA_KEY_PHOTO);
      g_busy = false;
      return;
    case kRemoteRedriveOutput:
      bcm_factory_SetOutputLine(bcm_factory_GetOutputLine() == 0 ? 1 : 0);
      g_busy = false;
      return;
    case kRemoteOutputHigh:
      bcm_factory_SetOutputProperty(1);
      g_busy = false;
      return;
    case kRemoteOutputLow:
      bcm_factory_SetOutputProperty(0);
      g_busy = false;
      return;
    default: break;
  }
  for (const RemoteRow& row : kRemote) {
    if (row.code != code) continue;
    // The record is filled only for a command taken, so that a code
    // refused meanwhile never touches one the handler still holds.
    g_remote_record = BcmFactoryCommand{FACTORY_ORIGIN_REMOTE, code, row.function, row.set, row.value, 0, 0};
    bcm_event_Disptach(BCM_EVENT_FACTORY_COMMAND, &g_remote_record, sizeof g_remote_record);
    return;
  }
  g_busy = false;  // not a command (the toggle code among them)
}

int32_t bcm_factory_Reply(uint32_t, const BcmFactoryCommand* record, uint32_t, uint32_t) {
  if (!record) return BCM_ERR_INVALID;
  switch (record->origin) {
    case FACTORY_ORIGIN_PORT: bcm_factory_PortReply(record); return BCM_SUCCESS;
    case FACTORY_ORIGIN_REMOTE: bcm_factory_RemoteDone(); return BCM_SUCCESS;
    default: return BCM_ERR_NOT_NOW;
  }
}

int32_t bcm_factory_PortReply(const BcmFactoryCommand* record) {
  std::lock_guard<std::mutex> hold(g_reply_lock);
  const int fd = reply_fd();
  if (fd < 0) return 0;
  const uint32_t data = record->set ? 0 : 2;
  uint8_t out[5] = {};
  reply_head(record->result != 0, static_cast<uint8_t>(data), out);
  if (data == 2) {
    out[3] = static_cast<uint8_t>(record->value >> 8);
    out[4] = static_cast<uint8_t>(record->value);
  }
  for (uint32_t b = 0; b < data + 3; ++b)
    bcm_dbg_Print(BCM_DBG_ALWAYS, " DEBUG: Factory reply: 0x%x : %s, %d \n", out[b], BCM_SOURCE_FILE, __LINE__);
  // The gate opens before the reply leaves: a client that sends its next
  // command the moment the reply comes finds the port free. The record is
  // not read after this (the next command may fill it).
  g_busy = false;
  port_write(fd, out, data + 3);
  return 0;
}

void bcm_factory_RemoteDone() { g_busy = false; }

bool bcm_factory_HostBusy() { return g_busy; }
bool bcm_factory_HostFactoryMode() { return g_factory_mode; }

void bcm_factory_HostReset() {
  bcm_factory_Close();
  std::lock_guard<std::mutex> hold(g_reply_lock);
  g_busy = false;
  g_factory_mode = false;
  g_reply_counter = 0;
  g_port_record = BcmFactoryCommand{};
  g_remote_record = BcmFactoryCommand{};
  // A new start prints a flood's first lines again.
  board::repeats_reset(&g_port_bytes);
  board::repeats_reset(&g_busy_refusals);
  board::repeats_reset(&g_port_refusals);
}
