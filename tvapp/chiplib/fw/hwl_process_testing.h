// Test support: a second process of the chip. A child forked from a test
// that has the chip open forgets what it inherited (device, core, contexts;
// nothing is closed) and opens chip 0 as a process of its own.
#pragma once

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

}  // namespace chiptest
