// The IR and keyboard threads and the hostlink text interpreter.
#include "tvapp/BCM/input/bcm_hostlink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board/board_clock.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/BCM/console/bcm_console.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

VyrCore_TaskId g_factory_task = nullptr;
VyrCore_TaskId g_ir_task = nullptr;
VyrCore_TaskId g_kb_task = nullptr;
// Shared by irTask, which sets it and resets it when it closes the receiver itself, and
// bcm_hostlink_terminate; a negative value means there is nothing to close.
int g_ir_fd = -1;  // the receiver, as the IR thread opened it

// The IR thread's state.
struct IrState {
  // A repeat after 0xFF still looks up bcm_ir_keymap[0xFF], so that entry must stay without a key.
  uint8_t last_command = 0xFF;  // none
  uint64_t last_accepted_ns = 0;
  uint8_t repeats_left = 0;
};

// The key comes from the stored command, since a repeat code is 0 and carries none. The line is
// printed before the filters, so it also appears for keys that are not sent on.
void ir_deliver(const IrState& s, uint32_t code, bool repeat) {
  const uint8_t command = s.last_command;
  const uint32_t key = bcm_ir_keymap[command];
  bcm_dbg_Print(BCM_DBG_WARN, "HOSTLINK: Scancode[0x%08X], Key[0x%02X] = %s", code, command, bcm_key_Name(key));
  // POWER and INVALID never come from this thread.
  if (key < KOVA_KEY_TV) return;
  if (repeat && !bcm_ir_IsRepeatable(command)) return;
  BCM_DispatchKey(BCM_KEY_SOURCE_IR, key);
}

// Example: 0x00FFE21D splits into b0 0x1D, command 0xE2, b2 0xFF and b3 0, and 0x1D is the
// complement of 0xE2.
void ir_handle(IrState& s, uint32_t code, uint64_t now) {
  const uint8_t b0 = static_cast<uint8_t>(code);
  const uint8_t command = static_cast<uint8_t>(code >> 8);
  const uint8_t b2 = static_cast<uint8_t>(code >> 16);
  const uint8_t b3 = static_cast<uint8_t>(code >> 24);
  bcm_dbg_Print(BCM_DBG_DETAIL, "Scancode = 0x%08X, %u", code, static_cast<unsigned>(static_cast<uint8_t>(~b2)));
  // Only the repeat code is 0; a fresh code for command 0 is 0x00FF00FF and takes this branch.
  if (code != 0) {
    // A foreign code leaves the state alone, so it does not end the hold of a key.
    if (b3 != 0 || b2 != 0xFF) {
      bcm_dbg_Print(BCM_DBG_WARN, "IR: IR Remote device is NOT an QRD Remote control");
      return;
    }
    // The cast matters: ~command is computed as an int, and its high bits would keep it from ever
    // equalling b0.
    if (b0 != static_cast<uint8_t>(~command)) {
      bcm_dbg_Print(BCM_DBG_WARN, "IR: Command code verify failed");
      s.last_command = 0xFF;
      return;
    }
    // The state is set before the delivery because ir_deliver reads last_command from it.
    s.last_accepted_ns = now;
    s.repeats_left = kIrSwallowedRepeats;
    s.last_command = command;
    ir_deliver(s, code, false);
    return;
  }
  // The repeat code: the held key goes on while repeats keep coming.
  if (now - s.last_accepted_ns < kIrHoldNs) {
    // Swallowed repeats do not renew last_accepted_ns, so the fourth repeat must still come within
    // 500 ms of the press. At 110 ms apart it comes at 440 ms and is the first one delivered.
    if (s.repeats_left != 0) {
      --s.repeats_left;
      return;
    }
    // Each repeat that gets here renews the hold, so from now on only the gap between two repeats
    // counts.
    s.last_accepted_ns = now;
    ir_deliver(s, code, true);
    return;
  }
  // A repeat that comes too late, say after 600 ms, forgets the key; later repeats may fall within
  // the hold time again but find no command.
  s.last_accepted_ns = now;
  s.last_command = 0xFF;
}

}  // namespace

void irTask(void*) {
  bcm::cancel_off();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "irInit: QRD Switch Remote support");
  const int fd = bfs::open(kIrDevice, O_RDONLY);
  g_ir_fd = fd;
  if (fd < 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "irTask: cannot open %s: no remote control", kIrDevice);
    return;
  }
  IrState s;
  for (;;) {
    // Taken before the read: one that returns within 5 ms found its code already queued, so of two
    // codes sent together the second is dropped.
    const uint64_t issued = board::monotonic_ns();
    uint8_t b[4] = {};
    const ssize_t n = bcm::read_input(fd, b, sizeof b);
    if (n != static_cast<ssize_t>(sizeof b)) {
      if (n < 0 && errno == EINTR) continue;
      bcm_dbg_Print(BCM_DBG_WARN, "irTask: IR read failed");
      if (n > 0) continue;  // a short read: the next one goes on
      // The receiver has gone (end of file or an error): nothing more will come.
      ::close(fd);
      // Keeps bcm_hostlink_terminate from closing the same number again, which may belong to
      // another file by then.
      g_ir_fd = -1;
      bcm_dbg_Print(BCM_DBG_ALWAYS, "irTask:Stopped");
      return;
    }
    const uint64_t now = board::monotonic_ns();
    if (now - issued < kIrCachedNs) {
      bcm_dbg_Print(BCM_DBG_INFO, "irTask: Descarding any cached ir commands");
      continue;
    }
    // The first byte is the lowest: 1D E2 FF 00 becomes 0x00FFE21D, whatever the processor's byte
    // order.
    const uint32_t code = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    ir_handle(s, code, now);
  }
}

void kbTask(void*) {
  bcm::cancel_off();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "kbTask:Started");
  char line[32];
  for (;;) {
    char* got = bcm::cancellable([&] { return std::fgets(line, sizeof line, stdin); });
    if (!got) {
      if (std::ferror(stdin) && errno == EINTR) {
        // The error flag of stdin stays set until cleared, and the test above relies on it.
        std::clearerr(stdin);
        continue;
      }
      // The console has ended (or fails): the keyboard is gone.
      bcm_dbg_Print(BCM_DBG_ALWAYS, "kbTask: end of input, stopped");
      return;
    }
    const size_t length = std::strlen(line);
    if (length > 0) line[length - 1] = 0;  // the line end
    if (bcm_hostlink_ProcessMessage(line, 1) != 0) bcm_dbg_Print(BCM_DBG_ALWAYS, "kbTask:Input error!");
  }
}

void bcm_hostlink_Init() {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_hostlink_Init");
  // The link comes before the threads, because a typed "reset" calls bcm_sbm_Request at once.
  bcm_sbm_Init();
  g_factory_task = VyrCore_TaskCreate(bcm_factory_uart_thread, nullptr, VYRCORE_PRIO_40);
  g_ir_task = VyrCore_TaskCreate(irTask, nullptr, VYRCORE_PRIO_40);
  g_kb_task = VyrCore_TaskCreate(kbTask, nullptr, VYRCORE_PRIO_40);
}

void bcm_hostlink_terminate() {
  bcm_sbm_Terminate();
  for (VyrCore_TaskId* t : {&g_factory_task, &g_ir_task, &g_kb_task}) {
    if (*t) VyrCore_TaskDelete(*t);
    *t = nullptr;
  }
  if (g_ir_fd >= 0) ::close(g_ir_fd);
  g_ir_fd = -1;
  bcm_factory_Close();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "bcm_hostlink_terminate");
}

int bcm_hostlink_ProcessMessage(const char* text, int raw) {
  if (!text) return 1;
  if (raw == 0) {
    if (std::strncmp(text, "m:", 2) != 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "HOSTLINK: Invalid message header");
      return 1;
    }
    text += 2;
  }
  const size_t length = std::strlen(text);
  bcm_dbg_Print(BCM_DBG_DETAIL, "HOSTLINK[%d]: %s", static_cast<int>(length), text);
  // Must come before the table search: entries without a word have length 0 and would match an
  // empty text.
  if (length == 0) return 1;
  if (std::strcmp(text, "reset") == 0) {
    bcm_sbm_Request(SBM_REQ_RESET, 1);
    return 0;
  }
  for (uint32_t code = 0; code < KOVA_KEY_COUNT; ++code) {
    const bcm_key_entry& k = bcm_key_table[code];
    // Comparing lengths first rules out prefixes: "vux" does not match "vu".
    if (k.length != length || std::memcmp(k.word, text, length) != 0) continue;
    bcm_dbg_Print(BCM_DBG_INFO, "HOSTLINK: %s", k.name);
    BCM_DispatchKey(BCM_KEY_SOURCE_IR, code);
    return 0;
  }
  const int console = dbg_UserEvent(text);
  // Only the answer 1 means the console does not know the text; any other answer goes back to the
  // caller as it is.
  if (console != 1) return console;
  // Subscribers get the text without its header and a length without the final zero. The result is
  // still 1, so kbTask reports an input error even for a text that was posted.
  bcm_event_Disptach(BCM_EVENT_USER_TEXT, text, static_cast<uint32_t>(length));
  bcm_dbg_Print(BCM_DBG_WARN, "HOSTLINK: Invalid message");
  return 1;
}

int bcm_hostlink_GetPowerOnReason(uint8_t* reason, uint8_t* extra) {
  uint8_t r = 0;
  uint8_t x = 0;
  const int ok = bcm_sbm_GetPowerOnReason(&r, &x);
  if (!ok) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_hostlink_GetPowerOnReason: Failed. Using SBM_POWERONREASON_FORCEON");
    r = SBM_POWERONREASON_FORCEON;
  }
  if (reason) *reason = r;
  if (extra) *extra = x;
  // Both outcomes are nonzero, so a caller has to compare with 1 to learn whether the
  // micro-controller answered.
  return ok ? 1 : SBM_POWERONREASON_FORCEON;
}
