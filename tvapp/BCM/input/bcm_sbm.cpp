// The standby micro-controller link: the line, the send path with its reply
// wait, the receive thread with every notification, and the request
// builders.
#include "tvapp/BCM/input/bcm_sbm.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "platform/board/board_clock.h"
#include "platform/board/repeats.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/BCM/picture/bcm_patterns.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Carries fixed-size frames over a serial line in both directions. A receive thread collects bytes
// in bcm_sbm_ReceiveByte, checks each complete frame and hands it to handle, which raises events
// or passes an answer to the waiting sender. Requests are built into frames and go through
// uart_Send, which lets one sender at a time write and then wait for that answer. Both sides share
// the object g, so bcm_sbm_Init has to create its mutex and event before a request can succeed. A
// separate run-in picture thread is started and joined under its own lock.
struct Link {
  // The line: opened by whichever of the sender and the receive thread
  // comes first.
  std::mutex port_lock;
  // Negative means not open. Senders and the receive thread use the number outside the lock, which
  // is why reopen_port keeps it unchanged.
  int fd = -1;

  // Held through the write and the wait, so an answer can be matched to a request without any
  // number in the frame.
  uint32_t send_mutex = 0;
  uint32_t reply_event = 0;

  // The answer hand-over between the receive thread and the waiting sender.
  std::mutex answer_lock;
  uint8_t last_type = 0;
  // Points into the caller's frame, and is valid only while that caller is inside uart_Send. It is
  // null when the caller wants no payload.
  SbmFrame* answer = nullptr;

  VyrCore_TaskId receiver = nullptr;
  // Kept here until bcm_sbm_SendPowerOffReason sends it; it is 0 if nothing was stored.
  std::atomic<uint8_t> power_off_reason{0};

  // CEC reassembly (receive thread only).
  uint8_t cec[16] = {};
  uint32_t cec_count = 0;

  // Records that run-in was asked for through bcm_sbm_RunInStart. It is separate from
  // g_runin_active, which follows the picture thread, since bcm_runin_Start can also be called
  // directly.
  std::atomic<bool> runin_requested{false};
};
Link g;

std::atomic<bool> g_runin_active{false};
std::atomic<int32_t> g_reply_timeout{kSbmReplyTimeout};

int open_port() {
  std::lock_guard<std::mutex> hold(g.port_lock);
  // Calling this again returns the open descriptor, so each sender can use it without knowing who
  // came first.
  if (g.fd < 0) g.fd = bfs::open(kSbmPort, O_RDWR | O_NOCTTY);
  return g.fd;
}

// A hung-up line reads the end of the file for good: the line is opened
// anew under the same descriptor number, so that a sender holding it
// writes to the new one, and configured again. The descriptor, or -1 when
// the line cannot be opened (the old one is kept).
int reopen_port() {
  std::lock_guard<std::mutex> hold(g.port_lock);
  const int fresh = bfs::open(kSbmPort, O_RDWR | O_NOCTTY);
  if (fresh < 0) return -1;
  // With no descriptor to preserve, the new one is simply adopted. Otherwise dup2 puts the new
  // line under the old number in one step, and the spare number is closed.
  if (g.fd < 0) {
    g.fd = fresh;
  } else if (::dup2(fresh, g.fd) >= 0) {
    ::close(fresh);
  } else {
    ::close(fresh);
    return -1;
  }
  bcm_uart_Configure(g.fd, 115200);
  return g.fd;
}

// Reads the most significant byte first: 01 02 03 04 gives 0x01020304. The bytes are widened
// before shifting because a promoted int could overflow its sign bit at a shift of 24.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// ---- Receiving ----

// The lines a flood of refused or unknown frames repeats: the first ones of
// a second printed, the rest counted into a line a second.
board::Repeats g_refused_frames{"refused standby frames"};
// Each kind of trouble has its own counter, so a flood of one does not silence the first lines of
// another.
board::Repeats g_unknown_frames{"unknown standby messages"};
board::Repeats g_discarded_bytes{"standby bytes out of sequence"};

void say_count(const char* text) { bcm_dbg_Print(BCM_DBG_WARN, "%s", text); }

// Tests the two markers before the checksum, and names the first fault found. The result does not
// depend on the debug mask or on whether a line was printed.
bool sbm_VerifyMsg(const SbmFrame& f) {
  const char* fault = f.start != SBM_FRAME_START                                    ? "SMI Failed!"
                      : f.end != SBM_FRAME_END                                      ? "EMI Failed!"
                      : static_cast<uint8_t>(bcm_sbm_Checksum(f) - f.checksum) != 0 ? "checksum"
                                                                                    : nullptr;
  if (!fault) return true;
  if ((g_bcmDbg & BCM_DBG_WARN) && board::repeats_let(&g_refused_frames, say_count)) {
    if (std::strcmp(fault, "checksum") == 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "sbm_VerifyMsg: checksum failed!MsgType = %d", f.type);
    } else {
      bcm_dbg_Print(BCM_DBG_WARN, "sbm_VerifyMsg: %s", fault);
    }
  }
  return false;
}

// Translates a front-panel byte and dispatches the key. Codes without a table row still pass: byte
// 0x16 gives 70, which is not the invalid key.
void on_key(const uint8_t* p) {
  if (p[0] == 0xFF) return;  // no key
  bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm: SBM_MESSAGE_NOTIFYKEY");
  const uint8_t key = bcm_fp_keymap[p[0]];
  if (key == KOVA_KEY_INVALID) {
    bcm_dbg_Print(BCM_DBG_WARN, "sbm: SBM_MSG_NOTIFY_KEY: %c is an invalid key", p[0]);
    return;
  }
  // A valid key ends run-in and is then dispatched as usual. The exchange lets just one of this
  // thread and bcm_sbm_RunInStop see the flag set, so the picture is stopped once.
  if (g.runin_requested.exchange(false)) bcm_runin_Stop();
  BCM_DispatchKey(BCM_KEY_SOURCE_FRONT_PANEL, key);
}

// Joins fragments of one count byte and up to 7 data bytes. A count of 7 means more follows and a
// smaller one ends the message, so 9 bytes arrive as 7 and 2, and exactly 7 bytes need a closing
// fragment of 0.
void on_cec_fragment(const uint8_t* p) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm: SBM_MESSAGE_NOTIFYHDMICEC");
  const uint32_t n = p[0];
  // A payload has room for 7 bytes after the count, and the joined message may reach 15 bytes.
  // Anything larger drops what was gathered so far.
  if (n >= 8 || g.cec_count + n >= sizeof g.cec) {
    g.cec_count = 0;
    return;
  }
  std::memcpy(g.cec + g.cec_count, p + 1, n);
  g.cec_count += n;
  if (n >= 7) return;  // a full fragment: another follows
  // The message is complete. A lone header (a poll) has no opcode; an
  // empty message is no message.
  const uint32_t count = g.cec_count;
  g.cec_count = 0;
  if (count == 0) return;
  BcmCecMessage m{};
  m.header = g.cec[0];
  if (count >= 2) {
    m.opcode = g.cec[1];
    // At most 13 operands are copied, as the count cannot exceed 15.
    std::memcpy(m.operands, g.cec + 2, count - 2);
  }
  // The header is not counted: a header, an opcode and two operands give 3, and a lone header
  // gives 0.
  m.length = static_cast<uint8_t>(count - 1);
  bcm_event_Disptach(BCM_EVENT_HDMI_CEC, &m, 0);
}

// Runs for a refusal as well as an acknowledgement, so a refused request returns at once instead
// of waiting for the timeout.
void on_answer(const SbmFrame& f) {
  {
    std::lock_guard<std::mutex> hold(g.answer_lock);
    g.last_type = f.type;
    // The pointer is tested and used under the lock, because uart_Send clears it there when it
    // gives up. A late answer therefore cannot write into a frame that is gone.
    if (f.type == SBM_MESSAGE_ACK && g.answer) *g.answer = f;
  }
  // Set after the type is stored, so the woken sender reads the type of this answer.
  VyrCore_EventSet(g.reply_event);
}

void handle(const SbmFrame& f) {
  const uint8_t* p = f.payload;
  switch (f.type) {
    case SBM_MESSAGE_NOTIFYKEY: on_key(p); break;
    case SBM_MESSAGE_NOTIFYSCARTCHANGED: {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm: SBM_MESSAGE_NOTIFYSCARTCHANGED");
      bcm_dbg_Print(BCM_DBG_INFO, "sbm:SCART event: scart id = %d, event = %d", p[0], p[1]);
      // Ids 0 and 1 become 12 and 13, and other ids become -1. A payload of 1, 1 thus gives {13,
      // 1}.
      const BcmScartEvent e = {p[0] == 0 ? 12 : p[0] == 1 ? 13 : -1, p[1] == 1 ? 1 : 0};
      bcm_event_Disptach(BCM_EVENT_SCART_CHANGED, &e, 0);
      break;
    }
    case SBM_MESSAGE_NOTIFYDSTTIMER:
      bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm: SBM_MESSAGE_NOTIFYDSTTIMER");
      bcm_event_Disptach(BCM_EVENT_DST_TIMER, nullptr, 0);
      break;
    case SBM_MESSAGE_NOTIFYWEEKLYTIMER: {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm: SBM_MESSAGE_NOTIFYWEEKLYTIMER");
      bcm_dbg_Print(BCM_DBG_INFO, "sbm: timer id = %d", p[0]);
      // Widened to 32 bits because the event passes a pointer to this variable, not the single
      // payload byte.
      const uint32_t timer = p[0];
      bcm_event_Disptach(BCM_EVENT_WAKEUP_TIMER, &timer, 0);
      break;
    }
    case SBM_MESSAGE_NOTIFYHDMICEC: on_cec_fragment(p); break;
    case SBM_MESSAGE_FACTORY: bcm_factory_RemoteNotify(p, sizeof f.payload, FACTORY_ORIGIN_REMOTE, 0); break;
    case SBM_MESSAGE_NOTIFY: bcm_event_Disptach(BCM_EVENT_SBM_NOTIFY, p, 1); break;
    case SBM_MESSAGE_NOTIFYDEBUG:
      // The precision of 8 bounds the print to the payload, which need not end in a zero byte.
      bcm_dbg_Raw("sbm: SBM_MESSAGE_NOTIFYDEBUG(%.8s)\n", reinterpret_cast<const char*>(p));
      break;
    case SBM_MESSAGE_ACK: on_answer(f); break;
    case SBM_MESSAGE_FAIL:
      bcm_dbg_Print(BCM_DBG_WARN, "sbm: SBM_MESSAGE_FAIL");
      on_answer(f);
      break;
    case SBM_MESSAGE_DEBUGDUMP:
      for (int i = 0; i < 8; ++i)
        bcm_dbg_Raw("\r\n SBM DEBUG: pMsg->Payload[%d] = 0x%x : %s, %d \r\n", i, p[i], BCM_SOURCE_FILE, __LINE__);
      break;
    default:
      if (!board::repeats_let(&g_unknown_frames, say_count)) break;
      bcm_dbg_Print(BCM_DBG_WARN, "sbm:  0x%X unknown message!", f.type);
      bcm_dbg_Print(BCM_DBG_ALWAYS,
                    "SBM: EMI:%02X MSG:%02X DATA:%02X %02X %02X %02X %02X %02X %02X %02X CHECKSUM:%02X SMI:%02X",
                    f.start, f.type, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], f.checksum, f.end);
      break;
  }
}

// Reads one byte at a time for as long as the task lives. It ends by itself only if the line
// cannot be opened at the start; later read failures are retried.
void sbm_UartRecvTask(void*) {
  bcm::cancel_off();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "sbm_UartRecvTask:Started");
  const int fd = open_port();
  if (fd < 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "sbm_UartRecvTask: cannot open %s", kSbmPort);
    return;
  }
  bcm_uart_Configure(fd, 115200);
  BcmSbmFrameReader reader{};
  for (;;) {
    uint8_t byte = 0;
    const ssize_t n = bcm::read_input(fd, &byte, 1);
    if (n != 1) {
      // A signal only interrupts the wait: the frame goes on.
      const int error = errno;
      // The partly filled reader is left alone here, so an interrupted wait loses no bytes.
      if (n < 0 && error == EINTR) continue;
      bcm_dbg_Print(BCM_DBG_WARN, "bcm_sbm_Receive: read failed");
      bcm_dbg_Print(BCM_DBG_WARN, "sbm_UartRecvTask: UART read failed!");
      // The frame starts again. The line is read again after a pause, so
      // that one that keeps failing is not read in a loop; one that gave
      // the end of the file (hung up) is opened anew.
      reader.have = 0;
      bcm::cancellable([] { return board::usleep(kSbmReadRetryUs); });
      // The error was saved before the prints, which may change errno. The result can be ignored:
      // after success fd names the new line, and after failure the next read fails again and leads
      // back here.
      if (n == 0 || error == EIO) reopen_port();
      continue;
    }
    bcm_sbm_ReceiveByte(&reader, byte);
  }
}

}  // namespace

// Collects one frame in the caller's reader, which must start out zeroed. The start marker is
// looked for only when the reader is empty, so the same value inside a frame is taken as data.
void bcm_sbm_ReceiveByte(BcmSbmFrameReader* reader, uint8_t byte) {
  if (reader->have == 0 && byte != SBM_FRAME_START) {
    // A line of junk costs the console a few lines a second, the rest counted.
    if ((g_bcmDbg & BCM_DBG_WARN) && board::repeats_let(&g_discarded_bytes, say_count)) {
      bcm_dbg_Print(BCM_DBG_WARN, "sbm_UartRecvTask: Discarding 0x%02X. Out of sequence", byte);
    }
    return;
  }
  reader->bytes[reader->have++] = byte;
  if (reader->have < sizeof reader->bytes) return;
  // Emptied before the frame is checked, so the next byte begins a new frame whether this one is
  // accepted or not.
  reader->have = 0;
  SbmFrame f;
  std::memcpy(&f, reader->bytes, sizeof f);
  if (sbm_VerifyMsg(f)) handle(f);
}

namespace {

// ---- Sending ----

SbmFrame frame_of(uint8_t type, std::initializer_list<uint8_t> payload) {
  // Unlisted bytes go out as 0. The list must hold no more than 8 values, since the copy has no
  // bound of its own.
  uint8_t p[8] = {};
  size_t i = 0;
  for (uint8_t b : payload) p[i++] = b;
  return bcm_sbm_MakeFrame(type, p);
}

int send(uint8_t type, std::initializer_list<uint8_t> payload, SbmFrame* answer = nullptr) {
  const SbmFrame f = frame_of(type, payload);
  return uart_Send(&f, answer);
}

}  // namespace

// Gives the byte that brings type, payload and checksum to 0 modulo 256. Type 0x10 with payload
// bytes 0x01 and 0x02 sums to 0x13, so the checksum is 0xED. The markers are not included.
uint8_t bcm_sbm_Checksum(const SbmFrame& frame) {
  unsigned sum = frame.type;
  for (uint8_t b : frame.payload) sum += b;
  return static_cast<uint8_t>(-sum);
}

SbmFrame bcm_sbm_MakeFrame(uint8_t type, const uint8_t* payload8) {
  SbmFrame f{};
  f.start = SBM_FRAME_START;
  f.type = type;
  // A null payload leaves eight zeros; otherwise all 8 bytes must be readable.
  if (payload8) std::memcpy(f.payload, payload8, sizeof f.payload);
  // Has to follow the type and payload, which it sums.
  f.checksum = bcm_sbm_Checksum(f);
  f.end = SBM_FRAME_END;
  return f;
}

// Sets the line to raw 8-bit data without parity or flow control. A descriptor that is not a
// terminal is left untouched, and an unlisted baud rate keeps the current speed.
void bcm_uart_Configure(int fd, uint32_t baud) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  speed_t speed = 0;
  switch (baud) {
    case 9600: speed = B9600; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    case 57600: speed = B57600; break;
    case 115200: speed = B115200; break;
    default: break;
  }
  if (speed) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // With these translations on, the driver would swallow or alter binary bytes such as 0x11, 0x13
  // and 0x0D.
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INLCR | IGNCR | ICRNL | ISTRIP | INPCK | PARMRK | IGNBRK | BRKINT);
  // Canonical mode would hold bytes back until a line end, which a frame need not contain.
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  t.c_oflag &= ~OPOST;
  // A read blocks until at least one byte is there, as the byte-wise receive loop expects.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // The modem lines as they are, less carrier, ring and clear-to-send (a
  // pseudo-terminal refuses the request; that is of no matter).
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) == 0) {
    lines &= ~(TIOCM_CAR | TIOCM_RNG | TIOCM_CTS);
    ioctl(fd, TIOCMSET, &lines);
  }
  tcflush(fd, TCIOFLUSH);
  tcsetattr(fd, TCSANOW, &t);
}

// The mutex and event come before the task, which may receive an answer as soon as it runs.
void bcm_sbm_Init() {
  g.send_mutex = VyrCore_MutexCreate(kSbmSendMutexKey);
  g.reply_event = VyrCore_EventCreate(kSbmReplyEventKey, 0);
  g.cec_count = 0;
  g.receiver = VyrCore_TaskCreate(sbm_UartRecvTask, nullptr, VYRCORE_PRIO_40);
}

// The receive task goes first, because it uses the event and the descriptor released below. The
// cleared handles and the -1 leave the link ready for another bcm_sbm_Init.
void bcm_sbm_Terminate() {
  if (g.receiver) VyrCore_TaskDelete(g.receiver);
  g.receiver = nullptr;
  if (g.reply_event) VyrCore_EventDelete(g.reply_event);
  if (g.send_mutex) VyrCore_MutexDelete(g.send_mutex);
  g.reply_event = 0;
  g.send_mutex = 0;
  std::lock_guard<std::mutex> hold(g.port_lock);
  if (g.fd >= 0) ::close(g.fd);
  g.fd = -1;
}

// Returns 1 only when an acknowledgement arrives in time. It should not be called on the receive
// thread: that thread reads the answer, so the wait could only run out.
int uart_Send(const SbmFrame* frame, SbmFrame* answer) {
  if (VyrCore_MutexLock(g.send_mutex, -1) != 0) return 0;  // the link is not set up
  // Clears a late answer to an earlier request. This and the answer pointer must be set before the
  // write, or a quick reply could be lost.
  VyrCore_EventReset(g.reply_event);
  {
    std::lock_guard<std::mutex> hold(g.answer_lock);
    g.answer = answer;
  }
  bool wait = true;
  const int fd = open_port();
  if (fd < 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "uart_Send: g_sbm_UartFd not initialized");
  } else if (!frame) {
    bcm_dbg_Print(BCM_DBG_WARN, "uart_Send: buf is NULL");
  } else {
    const ssize_t n = ::write(fd, frame, sizeof *frame);
    if (n != static_cast<ssize_t>(sizeof *frame)) {
      bcm_dbg_Print(BCM_DBG_WARN, "uart_Send: Failed: Sent %d of %d", static_cast<int>(n),
                    static_cast<int>(sizeof *frame));
      if (n != 0) {
        bcm_dbg_Raw("[BCM]: fail to sent message(type = 0x%2X, value = %d)\n", frame->type, frame->payload[0]);
        wait = false;
      }
    }
  }
  int result = 0;
  if (wait) {
    const int r = VyrCore_EventWait(g.reply_event, 1, g_reply_timeout.load());
    std::lock_guard<std::mutex> hold(g.answer_lock);
    // A refusal also wakes the wait, so the stored type decides between 1 and 0.
    result = r == 0 && g.last_type == SBM_MESSAGE_ACK ? 1 : 0;
  }
  {
    std::lock_guard<std::mutex> hold(g.answer_lock);
    g.answer = nullptr;
  }
  VyrCore_MutexUnlock(g.send_mutex);
  return result;
}

// Zero or a negative value restores the default. A wait already under way keeps its old limit.
void bcm_sbm_HostSetReplyTimeout(int32_t ticks) { g_reply_timeout.store(ticks > 0 ? ticks : kSbmReplyTimeout); }

int bcm_sbm_Request(uint8_t type, uint8_t value) { return send(type, {value}); }
int bcm_sbm_RequestOk(uint8_t type, uint8_t value) { return send(type, {value}); }

// The value comes from the second payload byte of the answer. On failure *out becomes 0, so the
// return value is needed to tell that from a real 0.
int bcm_sbm_RequestRead(uint8_t type, uint8_t* out) {
  SbmFrame a{};
  const int ok = send(type, {}, &a);
  if (out) *out = ok ? a.payload[1] : 0;
  return ok;
}

int bcm_sbm_RequestPayload(uint8_t type, const uint8_t* payload8, SbmFrame* answer) {
  const SbmFrame f = bcm_sbm_MakeFrame(type, payload8);
  return uart_Send(&f, answer);
}

void bcm_sbm_Request08(uint8_t value) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!bcm_sbm_Request(SBM_REQ_RUNNING, value)) board::usleep(5000);
  }
}

int bcm_sbm_StorePowerOffReason(uint8_t reason) {
  g.power_off_reason = reason;
  return 1;
}

int bcm_sbm_SendPowerOffReason() { return bcm_sbm_Request(SBM_REQ_POWER_OFF_REASON, g.power_off_reason); }

int bcm_sbm_GetPowerOnReason(uint8_t* reason, uint8_t* extra) {
  SbmFrame a{};
  const int ok = send(SBM_REQ_GET_POWER_ON_REASON, {}, &a);
  if (reason) *reason = ok ? a.payload[1] : 0;
  if (extra) *extra = ok ? a.payload[2] : 0;
  return ok;
}

// The time goes out most significant byte first in payload bytes 0 to 3, and the remaining four
// are 0.
int bcm_sbm_SetSystemTime(uint32_t seconds) {
  if (seconds == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sbm_SetSystemTime: zero time");
    return 0;
  }
  uint8_t p[8] = {};
  put_be32(p, seconds);
  return bcm_sbm_RequestPayload(SBM_REQ_SET_TIME, p, nullptr);
}

int bcm_sbm_GetSystemTime(uint32_t* seconds) {
  SbmFrame a{};
  const int ok = send(SBM_REQ_GET_TIME, {}, &a);
  // In the answer the time starts at payload byte 1, one place later than in the request that sets
  // it.
  if (seconds) *seconds = ok ? be32(a.payload + 1) : 0;
  return ok;
}

int bcm_sbm_SetTimer(uint8_t id, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // The wire order is id, b, c, a, d, which differs from the parameter order.
  return send(SBM_REQ_SET_TIMER, {id, b, c, a, d});
}

int bcm_sbm_GetTimer(uint8_t id, uint32_t* record4) {
  SbmFrame a{};
  const int ok = send(SBM_REQ_GET_TIMER, {0, id}, &a);
  if (record4) {
    const uint8_t* p = a.payload;
    // Bytes 2 to 5 are read as b, c, a, d, the order bcm_sbm_SetTimer sends, so record4 lines up
    // with its parameters a, b, c, d.
    record4[0] = ok ? p[4] : 0;
    record4[1] = ok ? p[2] : 0;
    record4[2] = ok ? p[3] : 0;
    record4[3] = ok ? p[5] : 0;
  }
  return ok;
}

// A zero time sends an all-zero payload and ignores value. Otherwise byte 4 is 1 and the low 16
// bits of value follow: 0x0E10 gives 0x0E and 0x10.
int bcm_sbm_SetDST(uint32_t time, uint32_t value) {
  uint8_t p[8] = {};
  if (time != 0) {
    put_be32(p, time);
    p[4] = 1;
    p[5] = static_cast<uint8_t>(value >> 8);
    p[6] = static_cast<uint8_t>(value);
  }
  return bcm_sbm_RequestPayload(SBM_REQ_SET_DST, p, nullptr);
}

int bcm_sbm_WriteHdmiCecMsg(const BcmCecMessage* message) {
  // The length leaves out the header, so the largest accepted value, 15, makes 16 bytes and just
  // fills flat.
  if (!message || message->length >= 16) return 0;
  // The flat message {header, opcode, operands}.
  uint8_t flat[16] = {};
  const uint32_t size = message->length + 1u;
  flat[0] = message->header;
  if (size > 1) flat[1] = static_cast<uint8_t>(message->opcode);
  for (uint32_t i = 2; i < size; ++i) flat[i] = message->operands[i - 2];
  char line[160];
  int at = std::snprintf(line, sizeof line, "%s: 0x%x 0x%x", "bcm_sbm_WriteHdmiCecMsg", message->header,
                         static_cast<unsigned>(message->opcode));
  for (uint32_t i = 2; i < size; ++i)
    at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " 0x%x", flat[i]);
  bcm_dbg_Raw("%s\n", line);
  // Fragments of 7 bytes while more than 6 remain; the last holds 0 to 6.
  uint32_t pos = 0;
  // Mirrors on_cec_fragment: 16 bytes go as 7, 7 and 2, and 7 bytes as 7 and 0. The empty last
  // fragment is needed, since a full one promises another.
  while (size - pos > 6) {
    uint8_t p[8] = {7};
    std::memcpy(p + 1, flat + pos, 7);
    // The next fragment waits for this one's acknowledgement; a failure leaves the rest unsent.
    if (!bcm_sbm_RequestPayload(SBM_REQ_CEC, p, nullptr)) return 0;
    pos += 7;
  }
  uint8_t p[8] = {static_cast<uint8_t>(size - pos)};
  std::memcpy(p + 1, flat + pos, size - pos);
  return bcm_sbm_RequestPayload(SBM_REQ_CEC, p, nullptr);
}

void bcm_sbm_SetHdmiPortLine(uint8_t port, uint8_t value) { send(SBM_REQ_HDMI_PORT, {port, value}); }

int bcm_sbm_GetStatusPair(uint8_t* first, uint8_t* second) {
  SbmFrame a{};
  const int ok = send(SBM_REQ_STATUS_PAIR, {}, &a);
  if (first) *first = ok ? a.payload[1] : 0;
  if (second) *second = ok ? a.payload[2] : 0;
  return ok;
}

// Unlike the other requests, this returns 0 for success and 2 for failure.
int bcm_sbm_GetHdmiStatus(uint8_t value, uint8_t* status) {
  SbmFrame a{};
  const int ok = send(SBM_REQ_HDMI_STATUS, {value}, &a);
  if (status) *status = ok ? a.payload[1] : 0;
  return ok ? 0 : 2;
}

int bcm_sbm_NotifyChannelStatus(uint32_t kind, uint16_t major, uint32_t minor24) {
  switch (kind) {
    case 3:
      // The request code is repeated as the first payload byte. Major 0x0102 and minor 0x030405
      // then follow as 01 02 03 04 05; bits of the minor above 24 are dropped.
      return send(SBM_REQ_CHANNEL_TUNED, {SBM_REQ_CHANNEL_TUNED, static_cast<uint8_t>(major >> 8),
                                          static_cast<uint8_t>(major), static_cast<uint8_t>(minor24 >> 16),
                                          static_cast<uint8_t>(minor24 >> 8), static_cast<uint8_t>(minor24)});
    case 2: return send(SBM_REQ_CHANNEL_KIND2, {SBM_REQ_CHANNEL_KIND2});
    case 1: return send(SBM_REQ_CHANNEL_KIND1, {SBM_REQ_CHANNEL_KIND1});
    // Other kinds send nothing and count as success.
    default: return 1;
  }
}

int bcm_sbm_SendBytes(const uint8_t* bytes, uint32_t count) {
  uint8_t p[8] = {};
  // Bytes after the eighth are dropped, and a null pointer sends zeros whatever the count.
  if (bytes) std::memcpy(p, bytes, count < 8 ? count : 8);
  return bcm_sbm_RequestPayload(SBM_REQ_BYTES, p, nullptr);
}

// ---- Run-in mode ----

void bcm_sbm_RunInStart() {
  if (g.runin_requested) return;
  g.runin_requested = true;
  bcm_sbm_Request(SBM_REQ_RUN_IN, 1);
  bcm_runin_Start();
}

// The request is sent even if run-in was not asked for, but the picture is stopped only if the
// flag was still set.
void bcm_sbm_RunInStop() {
  bcm_sbm_Request(SBM_REQ_RUN_IN, 0);
  if (g.runin_requested.exchange(false)) bcm_runin_Stop();
}

namespace {

// The picture thread, joined by the stop or the end that follows it.
std::mutex g_runin_lock;
pthread_t g_runin_thread{};
// A pthread_t has no value that means none, so this flag guards against joining a thread twice or
// before it exists.
bool g_runin_running = false;  // started and not joined yet

// Under g_runin_lock.
void join_runin() {
  if (!g_runin_running) return;
  pthread_join(g_runin_thread, nullptr);
  g_runin_running = false;
}

}  // namespace

void bcm_runin_Start() {
  std::lock_guard<std::mutex> lock(g_runin_lock);
  // Running but no longer active means a stop has begun; that thread is joined before a new one
  // takes its place.
  if (g_runin_running && g_runin_active) return;  // it runs already
  join_runin();                                   // a stopped one, at its end
  // Set before the thread is created, so the thread cannot find it still cleared; a failed
  // creation takes it back.
  g_runin_active = true;
  if (pthread_create(&g_runin_thread, nullptr, bcm_runin_task, nullptr) == 0) {
    g_runin_running = true;
  } else {
    g_runin_active = false;
  }
}

void bcm_runin_Stop() {
  // The flag is cleared and the pause taken without the lock, so other callers are not held up
  // during that second.
  g_runin_active = false;
  board::sleep(1);  // the picture thread restores the picture and ends
  std::lock_guard<std::mutex> lock(g_runin_lock);
  join_runin();
}

// Skips the fixed pause of bcm_runin_Stop and cancels the thread instead, but still waits for it
// to finish.
void bcm_runin_End() {
  g_runin_active = false;
  std::lock_guard<std::mutex> lock(g_runin_lock);
  // Its cancellation is on only in its pause.
  if (g_runin_running) pthread_cancel(g_runin_thread);
  join_runin();
}

// Turns false as soon as a stop is asked for, which can be before the thread has ended.
bool bcm_runin_IsActive() { return g_runin_active; }
