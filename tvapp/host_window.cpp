/*
 * Shows composed panel frames in a desktop window and turns its key events into IR codes. Starting
 * it spawns one detached thread, which composes a first frame, opens the window at that frame's
 * size, then loops: wait for an event, pass it to the remote, send the code that is due, redraw if
 * no code waits. The remote belongs to that thread alone and needs no lock. Composing and stopping
 * share a mutex and a flag, so the stop call must come before whatever the frames are read from
 * goes away.
 */
#include "tvapp/host_window.h"

#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/board/ir_fifo.h"
#include "platform/desktop/desktop_window.h"
#include "tvapp/host_console.h"
#include "tvapp/host_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A frame every 40 ms at most, and never more than a third of the time on
// composing (the screen model's composition of a 1280 x 720 frame takes
// about 20 ms in an optimised build): the window must not starve the set.
constexpr milliseconds kFramePeriod{40};
constexpr int kComposeShare = 3;

// clang-format off
constexpr std::array<HostWindowKey, 42> kKeys = {{
    {"Up", desktop::kKeyUp, "UP", 0x98},
    {"Down", desktop::kKeyDown, "DOWN", 0x42},
    {"Left", desktop::kKeyLeft, "LEFT", 0xB8},
    {"Right", desktop::kKeyRight, "RIGHT", 0xF8},
    {"Enter", desktop::kKeyEnter, "ENTER", 0x78},
    {"Escape", desktop::kKeyEscape, "LAST", 0x28},
    {"0", '0', "0", 0xA8},
    {"1", '1', "1", 0x10},
    {"2", '2', "2", 0x90},
    {"3", '3', "3", 0x50},
    {"4", '4', "4", 0x30},
    {"5", '5', "5", 0xB0},
    {"6", '6', "6", 0x70},
    {"7", '7', "7", 0x08},
    {"8", '8', "8", 0x88},
    {"9", '9', "9", 0x48},
    {".", '.', "DOT", 0x68},
    {"Backspace", desktop::kKeyBackspace, "CLEAR", 0x82},
    {"M", 'm', "MENU", 0x58},
    {"G", 'g', "GUIDE", 0xC2},
    {"I", 'i', "INFO", 0x00},
    {"N", 'n', "INPUT", 0x38},
    {"V", 'v', "VIEW", 0x80},
    {"C", 'c', "CAPTION", 0x52},
    {"A", 'a', "AUDIO", 0xE0},
    {"P", 'p', "PICTURE", 0x1A},
    {"T", 't', "TV", 0x18},
    {"O", 'o', "PHOTO", 0x20},
    {"U", 'u', "MUSIC", 0xA0},
    {"F", 'f', "FREEZE", 0x60},
    {"Z", 'z', "SLEEP", 0xC0},
    {"X", 'x', "MUTE", 0x62},
    {"Page Up", desktop::kKeyPageUp, "CH+", 0xA2},
    {"Page Down", desktop::kKeyPageDown, "CH-", 0x92},
    {"+", '+', "VOL+", 0xE2},
    {"=", '=', "VOL+", 0xE2},
    {"-", '-', "VOL-", 0xD2},
    {"F1", desktop::kKeyF1, "FAV 1", 0xDA},
    {"F2", desktop::kKeyF1 + 1, "FAV 2", 0x5A},
    {"F3", desktop::kKeyF1 + 2, "FAV 3", 0x9A},
    {"Space", ' ', "PAUSE", 0x4A},
    {"End", desktop::kKeyEnd, "STOP", 0xCA},
}};
// clang-format on

void (*g_on_close)() = nullptr;
std::mutex g_frames_lock;  // held while a frame is composed
// Guarded by g_frames_lock; once true it stays true, so no later frame can be composed.
bool g_frames_over = false;

// What the window thread prints: whole lines.
void say(const std::string& line) {
  host_console("%s\n", line.c_str());
  std::fflush(stdout);
}

// The next frame into `frame`: false once the frames are over.
bool compose(std::vector<uint32_t>* frame, uint32_t* width, uint32_t* height) {
  // Held through the whole composition, so a stop waits for the frame in progress instead of
  // pulling the screen from under it.
  std::lock_guard<std::mutex> hold(g_frames_lock);
  if (g_frames_over) return false;
  return host_frame(frame, width, height) == 0;
}

void run_window() {
  std::vector<uint32_t> frame;
  uint32_t width = 0, height = 0;
  if (!compose(&frame, &width, &height)) return;
  std::string why;
  if (desktop::open("Vyr TV", width, height, &why) != 0) {
    say("cannot open the panel's window on the display " + desktop::display_name() + ": " + why);
    return;
  }
  say("the panel's window is open on the display " + desktop::display_name() + " (" + std::to_string(width) + " x " +
      std::to_string(height) + "); its keys are the remote's (docs/REMOTE_KEYS.md)");
  desktop::show(frame.data(), width, height);
  HostRemote remote;
  Clock::time_point next_frame = Clock::now() + kFramePeriod;
  for (;;) {
    const Clock::time_point now = Clock::now();
    // A frame waits while codes wait: a composition between two of them would hold the second back.
    const Clock::time_point until = std::min(remote.Idle() ? next_frame : Clock::time_point::max(), remote.Due());
    // Always finite: with codes waiting, Due() is a real moment, otherwise next_frame bounds it. A
    // moment already past gives a zero wait, so the event queue is still polled.
    const auto wait = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(until - now));
    desktop::Event e{};
    if (desktop::next_event(&e, static_cast<uint32_t>(wait.count()))) {
      if (e.kind == desktop::Event::kClose) {
        if (g_on_close) g_on_close();
        // The loop runs on after a close, so the held key is let go here or its repeats would
        // continue until the run ends.
        remote.Release(remote.Held());
      } else if (e.kind == desktop::Event::kKeyDown) {
        const int command = host_window_command(e.key);
        if (command >= 0) remote.Press(e.key, static_cast<uint8_t>(command));
      } else {
        remote.Release(e.key);
      }
    }
    uint32_t code = 0;
    if (remote.Next(Clock::now(), &code)) board::ir_send(code);
    if (remote.Idle() && Clock::now() >= next_frame) {
      const Clock::time_point start = Clock::now();
      if (!compose(&frame, &width, &height)) break;
      desktop::show(frame.data(), width, height);
      const auto took = Clock::now() - start;
      // Counted from the start of the composition: 10 ms of work gives the next frame at 40 ms, 20
      // ms gives it at 60 ms.
      next_frame = start + std::max<Clock::duration>(kFramePeriod, kComposeShare * took);
    }
  }
}

void* window_thread(void* started) {
  // The set's signals go to its other threads.
  sigset_t mask;
  sigfillset(&mask);
  // Faults raised by this thread's own code must stay deliverable, since a blocked one would end
  // the process without running its handler.
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&mask, s);
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  // Posted only after the mask is set. The semaphore lives on the starter's stack and must not be
  // touched after this.
  sem_post(static_cast<sem_t*>(started));
  run_window();
  return nullptr;
}

}  // namespace

void HostRemote::Press(int32_t key, uint8_t command) {
  // The remote repeats the last key pressed alone.
  waiting_.push_back({board::ir_code(command), key});
  held_ = key;
  repeating_ = false;
}

void HostRemote::Release(int32_t key) {
  // Only the latest key pressed counts: with A down, then B, releasing A leaves B repeating. A
  // press already queued is still sent.
  if (key == desktop::kKeyNone || key != held_) return;
  held_ = desktop::kKeyNone;
  repeating_ = false;
}

bool HostRemote::Next(Clock::time_point now, uint32_t* code) {
  if (now < next_code_) return false;
  Code c{board::kIrRepeat, desktop::kKeyNone};
  if (!waiting_.empty()) {
    c = waiting_.front();
    waiting_.pop_front();
  } else if (!repeating_ || now < next_repeat_) {
    return false;
  }
  // Counted from the actual sending, so a late call shifts the codes after it and never bunches
  // them.
  next_code_ = now + kFrame;
  // The held key's repeat code comes a frame after its press, and after each repeat.
  if (c.key == desktop::kKeyNone || c.key == held_) {
    repeating_ = true;
    next_repeat_ = now + kFrame;
  }
  *code = c.word;
  return true;
}

HostRemote::Clock::time_point HostRemote::Due() const {
  if (!waiting_.empty()) return next_code_;
  return repeating_ ? std::max(next_repeat_, next_code_) : Clock::time_point::max();
}

int host_window_command(int32_t key) {
  for (const HostWindowKey& k : kKeys) {
    if (k.key == key) return k.command;
  }
  return -1;
}

const HostWindowKey* host_window_keys(uint32_t* count) {
  if (count) *count = static_cast<uint32_t>(kKeys.size());
  return kKeys.data();
}

int host_window_probe(std::string* why) { return desktop::probe(why); }

void host_window_start(void (*on_close)()) {
  // Set before the thread exists, so the thread reads it without a lock.
  g_on_close = on_close;
  sem_t started;
  sem_init(&started, 0, 0);
  pthread_t t;
  if (pthread_create(&t, nullptr, window_thread, &started) != 0) {
    say("cannot open the panel's window: its thread cannot start");
    sem_destroy(&started);
    return;
  }
  pthread_detach(t);
  // A signal may interrupt the wait; returning early would destroy the semaphore before the thread
  // has posted it.
  while (sem_wait(&started) != 0 && errno == EINTR) {
  }
  sem_destroy(&started);
}

void host_window_stop() {
  // Waits for a frame being composed; once this returns, none is running and none will start.
  std::lock_guard<std::mutex> hold(g_frames_lock);
  g_frames_over = true;
}
