/*
 * Shows 32-bit frames in a single SDL window on the host's X11 or Wayland display, and turns its
 * key and close events into the program's own. probe() tries the display in a forked child, so
 * that one that hangs cannot hang the caller; open() then starts SDL in this process. The window
 * pointer is the state the other calls share: show() and next_event() fail at once without a
 * window, and close() destroys it and ends SDL, after which open() may be called again. Calls that
 * take `why` fill it on failure unless it is null.
 */
#include "platform/desktop/desktop_window.h"

#include <SDL.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace desktop {
namespace {

// Non-null exactly while a window is open and SDL is running for it: open() ends SDL itself when
// the window cannot be made.
SDL_Window* g_window = nullptr;

// The video drivers of the displays the host names: X11 for DISPLAY,
// Wayland for WAYLAND_DISPLAY (never SDL's offscreen or dummy drivers, whose
// window nobody sees).
std::string drivers() {
  // A variable that is set but empty counts as unset. With both set the list is "x11,wayland",
  // which SDL tries in that order; an empty list means that no display is named.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string list = x && *x ? "x11" : "";
  if (wayland && *wayland) list += list.empty() ? "wayland" : ",wayland";
  return list;
}

// SDL as this program wants it: a driver of a display the host names, the
// window's surface in the display's own memory (no OpenGL renderer behind
// it, with its threads), no handlers of its own for SIGINT and SIGTERM (the
// set has its own), no text input method.
int start_sdl(std::string* why) {
  // The hints must be set before SDL_Init, which reads them. Override priority makes these two win
  // over SDL's own environment variables, so SDL_VIDEODRIVER cannot bring in a driver outside the
  // list.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers().c_str(), SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return -1;
  }
  return 0;
}

bool display_named() { return !drivers().empty(); }

// Gives the program's code for an SDL key, or kKeyNone for one it does not use. Keypad keys become
// the characters they stand for.
int32_t key_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKeyEnter;
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_0: return '0';
    default: break;
  }
  // SDL numbers keypad 1 to 9 in a row, so keypad 7 gives '1' + 6 = '7'. Keypad 0 follows 9 in
  // that numbering and needs its own case above.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
  if (k >= SDLK_F1 && k <= SDLK_F12) return kKeyF1 + (k - SDLK_F1);
  // The code is that of the key without modifiers: the A key gives 'a' with or without Shift.
  if (k >= ' ' && k < 0x7F) return static_cast<int32_t>(k);  // a character key
  return kKeyNone;
}

}  // namespace

std::string display_name() {
  const char* x = std::getenv("DISPLAY");
  if (x && *x) return x;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? wayland : "";
}

// Answers 0 when SDL could be started on the display, -1 otherwise. It blocks until the child
// answers or about ten seconds have passed, and SDL is never started in the calling process.
int probe(std::string* why) {
  if (!display_named()) {
    if (why) *why = "there is no display (DISPLAY is not set)";
    return -1;
  }
  int answer[2];
  if (pipe(answer) != 0) {
    if (why) *why = std::string("no pipe for the display's probe: ") + std::strerror(errno);
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    if (why) *why = std::string("no process for the display's probe: ") + std::strerror(errno);
    ::close(answer[0]);
    ::close(answer[1]);
    return -1;
  }
  // The child starts and ends SDL, then reports in two ways: the exit status says whether it
  // worked, and the pipe carries SDL's error text. A failure always sends some text, so an empty
  // reply with a bad status means that the child died before it could answer.
  if (child == 0) {
    ::close(answer[0]);
    std::string error;
    const bool opened = start_sdl(&error) == 0;
    if (opened) SDL_Quit();
    const std::string reply = opened ? "" : error.empty() ? "SDL gives no reason" : error;
    const char* p = reply.data();
    size_t left = reply.size();
    while (left > 0) {
      const ssize_t n = ::write(answer[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    // _exit skips the exit handlers and the stdio buffers inherited from the parent, which would
    // otherwise run or be written twice.
    _exit(opened ? 0 : 1);
  }
  ::close(answer[1]);
  // The probe's reply, within ten seconds: a display that does not answer
  // by then is not one to open a window on.
  std::string reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool over = false;
  while (!over) {
    // The time left is worked out anew each round, so signals and partial replies do not stretch
    // the ten seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{answer[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes only when no copy of the write end is open, which is why the parent closed
    // its own before the loop. Only this sets `over`; a time-out or a poll error leaves it false.
    if (n <= 0) {
      over = true;
    } else {
      reply.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(answer[0]);
  // A child that has not finished its reply may hang in SDL, and the waitpid below would then
  // block for good.
  if (!over) kill(child, SIGKILL);
  int status = 0;
  // The child is reaped on each path, so that no zombie remains; a signal only restarts the wait.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (over && WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  if (why) {
    *why = !over           ? "the display " + display_name() + " does not answer"
           : reply.empty() ? "the display's probe ended without an answer"
                           : "the display " + display_name() + " cannot be opened (SDL: " + reply + ")";
  }
  return -1;
}

// Opens the one window this process may have. When it returns -1 from a failed start or window, no
// window is kept and a later call may try again.
int open(const char* title, uint32_t width, uint32_t height, std::string* why) {
  if (g_window) {
    if (why) *why = "a window is open already";
    return -1;
  }
  if (!display_named()) {
    if (why) *why = "there is no display (DISPLAY is not set)";
    return -1;
  }
  if (start_sdl(why) != 0) return -1;
  g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                              static_cast<int>(height), SDL_WINDOW_SHOWN);
  if (!g_window) {
    if (why) *why = SDL_GetError();
    SDL_Quit();
    return -1;
  }
  // SDL 2 may turn text input on when video starts; next_event() uses key events alone.
  SDL_StopTextInput();
  return 0;
}

// Draws a frame of width * height pixels with no gap between rows, and resizes the window to fit
// it. Returns -1 when there is no window, the frame is null or empty, or SDL fails.
int show(const uint32_t* frame, uint32_t width, uint32_t height) {
  if (!g_window || !frame || width == 0 || height == 0) return -1;
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  if (w != static_cast<int>(width) || h != static_cast<int>(height)) {
    SDL_SetWindowSize(g_window, static_cast<int>(width), static_cast<int>(height));
  }
  // Fetched anew for each frame, since a resize makes the earlier surface invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (!surface) return -1;
  // What the surface holds of the frame: all of it once the window has its
  // size (a resize may take a frame or two to reach the surface).
  const int cw = surface->w < static_cast<int>(width) ? surface->w : static_cast<int>(width);
  const int ch = surface->h < static_cast<int>(height) ? surface->h : static_cast<int>(height);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return -1;
  // Only cw by ch pixels are converted, but the source pitch stays the full width * 4 bytes, so a
  // clipped frame keeps its rows aligned. Each source pixel is 0x00RRGGBB with its top byte
  // ignored; SDL converts it to whatever format the surface has.
  const int r = SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, frame, static_cast<int>(width * 4),
                                  surface->format->format, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (r != 0) return -1;
  return SDL_UpdateWindowSurface(g_window) == 0 ? 0 : -1;
}

// Waits up to wait_ms for a key or close event and answers false when none came. Other events are
// taken off the queue and dropped without extending the wait.
bool next_event(Event* e, uint32_t wait_ms) {
  if (!g_window || !e) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    SDL_Event ev;
    // A timeout of 0 still looks at the queue, so wait_ms = 0 fetches an event that is already
    // pending.
    if (!SDL_WaitEventTimeout(&ev, left.count() > 0 ? static_cast<int>(left.count()) : 0)) return false;
    switch (ev.type) {
      case SDL_QUIT:
        e->kind = Event::kClose;
        e->key = kKeyNone;
        return true;
      case SDL_WINDOWEVENT:
        // SDL may send SDL_QUIT as well when its last window is closed, so one click can give two
        // kClose events.
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
          e->kind = Event::kClose;
          e->key = kKeyNone;
          return true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // The repeats of a held key are dropped: holding it gives one kKeyDown, and releasing it
        // one kKeyUp.
        if (ev.key.repeat) break;
        const int32_t key = key_of(ev.key.keysym.sym);
        if (key == kKeyNone) break;
        e->kind = ev.type == SDL_KEYDOWN ? Event::kKeyDown : Event::kKeyUp;
        e->key = key;
        return true;
      }
      default: break;
    }
    // Without this check, a steady flow of ignored events, such as mouse movement, could keep the
    // loop running past its end.
    if (std::chrono::steady_clock::now() >= end) return false;
  }
}

// Does nothing without a window, so a second call does no harm. The window goes before SDL_Quit,
// and the pointer is cleared so that show() and next_event() refuse from here on.
void close() {
  if (!g_window) return;
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
  SDL_Quit();
}

}  // namespace desktop
