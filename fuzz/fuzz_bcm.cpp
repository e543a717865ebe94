/*
 * Starts the host machine, the operating system layer, the board events and the standby link once
 * per process, in that order, and leaves them up for every later input. Events then arrive at one
 * receiver, which counts them and answers factory commands.
 */
#include "fuzz/fuzz_bcm.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/board/sbm_sim.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/console/bcm_console.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace fuzzbcm {
namespace {

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
// Atomic, so the count holds even when events arrive on different threads.
std::atomic<uint32_t> g_events{0};

int receive(void*, uint32_t id, const void* payload, uint32_t) {
  ++g_events;
  if (id == BCM_EVENT_FACTORY_COMMAND && payload) {
    // The payload is const, so the answer is a copy of the command with only its result changed.
    BcmFactoryCommand reply = *static_cast<const BcmFactoryCommand*>(payload);
    reply.result = 1;
    BCM_FactoryReply(0, &reply, 1, 0);
  }
  return 0;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz board control: %s\n", what);
  std::abort();
}

}  // namespace

void boot(bool controller) {
  // The first call decides: a later call with another controller value changes nothing.
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  steps::clear();
  g_bcmDbg = 0;
  vyrtest::MachineOptions o;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Os_Initialize(1) != 1) fail("the chip library's OS layer did not start");
  // Sleeps that go through this hook return at once, including those made while the core services
  // start below.
  VyrCore_HostSetSleeper([](uint32_t) {});
  if (VyrCore_Initialize() != 0) fail("the core services did not start");
  bcm_factory_HostReset();
  bcm_event_Init();
  bcm_event_Enable(1);
  // Ids start at 1; 0 is not subscribed.
  for (uint32_t id = 1; id < BCM_EVENT_COUNT; ++id) {
    if (bcm_event_Subscribe(id, receive, nullptr) != 0) fail("bcm_event_Subscribe");
  }
  // Started before the link, so the far end is already there when bcm_sbm_Init runs.
  if (controller && board::sbm::start() != 0) fail("the standby controller's simulator did not start");
  bcm_sbm_Init();
}

void end_input() { bcm_console_HostEnd(); }

uint32_t events() { return g_events; }

}  // namespace fuzzbcm
