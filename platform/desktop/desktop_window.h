// The host's desktop window (SDL2): one window that shows a frame of
// 0x00RRGGBB pixels pixel for pixel, at the frame's own size, and reports
// the keyboard's key presses and releases in this layer's key codes. Only
// this layer calls SDL; nothing of it runs until a window is probed for or
// opened.
//
// The window belongs to the thread that opens it: show, next_event and
// close are called on that thread (the rule of SDL's X11 video driver). SDL
// installs no signal handlers of its own here, so the program's stay.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {

// Key codes: a key with a character is its character as the unshifted key
// gives it ('a' to 'z', '0' to '9', '.', '-', '=', ' ' ...; the keypad's
// digits, point, plus and minus give '0' to '9', '.', '+' and '-'); the
// others are these codes.
enum : int32_t {
  kKeyNone = 0,
  kKeyUp = 0x100,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyEnter,  // Return and the keypad's Enter
  kKeyEscape,
  kKeyBackspace,
  kKeyPageUp,
  kKeyPageDown,
  kKeyHome,
  kKeyEnd,
  kKeyF1,  // kKeyF1 + n - 1 is the function key Fn, up to F12
};

struct Event {
  enum Kind { kKeyDown, kKeyUp, kClose } kind;
  int32_t key;  // kKeyDown and kKeyUp
};

// Whether a window can open on this host's display, tried in a process of
// its own so that this one touches nothing of SDL: 0, or -1 with the reason
// in `why` (no display named, or what SDL answers for the display).
int probe(std::string* why);

// Opens the window, titled `title`, at width x height: 0, or -1 with the
// reason in `why`. One window at a time.
int open(const char* title, uint32_t width, uint32_t height, std::string* why);

// Shows the frame (width x height pixels 0x00RRGGBB, row by row), first
// sizing the window to it when it has another size: 0, or -1.
int show(const uint32_t* frame, uint32_t width, uint32_t height);

// Waits up to `wait_ms` for the next key press, key release or a request to
// close the window: true with it in `e`, false when none came. A key held
// down is reported once, however often the keyboard repeats it; keys this
// layer has no code for are not reported.
bool next_event(Event* e, uint32_t wait_ms);

// Closes the window and ends SDL.
void close();

// The display the window opens on, as the host names it (":0"); empty when
// none is named.
std::string display_name();

}  // namespace desktop
