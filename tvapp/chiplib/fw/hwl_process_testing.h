// Test support: a second process of the chip. A child forked from a test
// that has the chip open forgets what it inherited (device, core, contexts;
// nothing is closed) and opens chip 0 as a process of its own.
#pragma once

#include <unistd.h>

#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"

namespace chiptest {

// In a forked child: chip 0 opened as the child's own; nullptr when the
// open fails.
inline HwlProcessContext* open_chip_as_own_process() {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  Hwl_HostForgetContexts();
  HwlProcessContext* context = nullptr;
  return Hwl_Open(0, &context) == 0 ? context : nullptr;
}

// Runs body in a forked child with chip 0 open as its own and closes the
// chip after it: the body's result (100 when the open failed, 101 when the
// close did), or -1 when the child did not end by itself.
inline int run_in_process(int (*body)(HwlProcessContext* context, void* arg), void* arg) {
  struct Call {
    int (*body)(HwlProcessContext*, void*);
    void* arg;
  } call{body, arg};
  return vyrtest::run_in_child(
      [](void* p) -> int {
        auto* c = static_cast<Call*>(p);
        HwlProcessContext* context = open_chip_as_own_process();
        if (!context) return 100;
        const int r = c->body(context, c->arg);
        if (HwlClose(context) != 0) return 101;
        return r;
      },
      &call);
}

// Runs body here and in a forked child process of the chip (run_in_process) at once: the child tells through a pipe
// that it runs, then both start. False when the child never said so (body then not run here); the results in *mine
// and *child (run_in_process's).
inline bool run_here_and_in_process(int (*body)(HwlProcessContext* context), HwlProcessContext* context, int* mine,
                                    int* child) {
  struct Start {
    int (*body)(HwlProcessContext*);
    int pipe[2];
  } start{body, {-1, -1}};
  if (pipe(start.pipe) != 0) return false;
  *child = -1;
  std::thread t([&] {
    *child = run_in_process(
        [](HwlProcessContext* c, void* p) -> int {
          auto* s = static_cast<Start*>(p);
          const char ready = 'x';
          if (write(s->pipe[1], &ready, 1) != 1) return 3;
          return s->body(c);
        },
        &start);
  });
  char ready = 0;
  const bool started = read(start.pipe[0], &ready, 1) == 1;
  if (started) *mine = body(context);
  t.join();
  close(start.pipe[0]);
  close(start.pipe[1]);
  return started;
}

}  // namespace chiptest
