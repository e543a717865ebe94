// The host panel as a desktop window (`tvapp --window`): what the panel
// shows, composed as the screenshot composes it (tvapp/host_screen.h),
// live in a window of the host's display at the panel's size, pixel for
// pixel; the keyboard's keys go to the IR receiver as the remote's codes
// (platform/board/ir_fifo.h), by the key table of docs/REMOTE_KEYS.md.
//
// The window runs on a thread of the set's process (the one that holds the
// display), with SDL through the host's desktop layer
// (platform/desktop/desktop_window.h). A key pressed sends the remote's
// fresh code for its command; held down, it sends the repeat code every
// 108 ms, as the remote does; released, nothing. Closing the window ends
// the run through `on_close`.
//
// Like the remote, the window sends one code a frame (108 ms from one to
// the next): keys the desktop hands over together (those pressed while the
// window was composing a frame) wait their turn, since board control's IR
// thread drops a code that came while it still handled the one before.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

// The remote's command byte of a desktop key (platform/desktop's key
// codes), or -1 for a key the table does not map.
int host_window_command(int32_t key);

// One row of the key table: the desktop key's name, its key code, the
// remote's key and its command byte.
struct HostWindowKey {
  const char* key_name;
  int32_t key;
  const char* remote_key;
  uint8_t command;
};
// The table's rows, `count` of them.
const HostWindowKey* host_window_keys(uint32_t* count);

// The window's remote: the codes its keys send, one a frame. `Press` and
// `Release` take the desktop's key events (a key's press with its command
// byte); `Next` gives the code due at `now`, if any, and `Due` the moment
// the next one may be due (time_point::max() when none will be without a
// key event).
class HostRemote {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFrame{108};

  void Press(int32_t key, uint8_t command);
  void Release(int32_t key);
  bool Next(Clock::time_point now, uint32_t* code);
  Clock::time_point Due() const;
  // No code is waiting to be sent.
  bool Idle() const { return waiting_.empty(); }
  // The key held down (0 for none).
  int32_t Held() const { return held_; }

 private:
  struct Code {
    uint32_t word;
    int32_t key;  // the key whose press it is; 0 for the repeat code
  };
  std::deque<Code> waiting_;  // oldest first
  Clock::time_point next_code_{};
  int32_t held_ = 0;        // the key down, whose repeat code follows its press
  bool repeating_ = false;  // the held key's press has gone out
  Clock::time_point next_repeat_{};
};

// Whether a window can open on the host's display (before the board
// starts: nothing of SDL runs in this process): 0, or -1 with why not.
int host_window_probe(std::string* why);

// Starts the window's thread in the set's process; the thread runs before
// this returns. It prints where the window is, or why it cannot open.
// `on_close` runs on that thread when the window is closed.
void host_window_start(void (*on_close)());

// The window shows no further frame (the set's chip is about to close);
// it stays on the screen until the process ends.
void host_window_stop();
