#include "fuzz/fuzz_psip.h"

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace fuzzpsip {
namespace {

constexpr uint32_t kPacket = 188;
// One packet at the broadcast stream's 19.39 Mbit/s.
constexpr uint64_t kPacketNs = 77'555;
constexpr uint32_t kSectionIrq = 0x7478, kInputStatus = 0x7984;  // pipe 0

// Never destroyed: the process ends with the machine up, and the board's
// keeper removes its scratch root and segments then.
vyrtest::TestMachine* g_machine = nullptr;
SiEngineInstance* g_engine = nullptr;
bool g_running = false;
uint32_t g_dmx = 0;
uint32_t g_written_at_open = 0;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz board: %s\n", what);
  std::abort();
}

void drop(uint32_t, void*, uint32_t kind, uint32_t, void* record) {
  if (!record) return;
  if (kind == SI_NOTIFY_PROGRAM_INFO) {
    auto* p = static_cast<SiProgramRecord*>(record);
    if (p->pmt) dal_free(p->pmt);
  }
  dal_free(record);
}

void no_sleep(uint32_t) {}

// A completion mode that neither posts nor sets anything: the engine only
// writes the command's result into the record.
constexpr int32_t kUnanswered = 3;

DmxSectionCounts counts() {
  DmxSectionCounts c = {};
  DMX_GetSectionCounts(&c);
  return c;
}

// What the waits for delivery gave up on: counted as done, so that later
// waits do not wait for it again.
uint32_t g_unreported = 0, g_unhandled = 0, g_unfinished = 0;

// What a wait for delivery found missing, and each section filter of the
// demultiplexer as the processor sees it.
void report_missing(uint32_t written, uint32_t reported, const DmxSectionCounts& c, uint32_t handled, uint32_t left) {
  std::fprintf(stderr,
               "fuzz board: after the wait, %u of %u sections written not reported, %u reported not handled, "
               "%u queued not through the delivery thread (section interrupt status %08x, input status %08x)\n",
               written > reported ? written - reported : 0, written, c.reported > handled ? c.reported - handled : 0,
               c.queued > left ? c.queued - left : 0, chip::reg_peek(kSectionIrq), chip::reg_peek(kInputStatus));
  if (!gpDMX) return;
  DmxPipe& p = gpDMX->instanceContext[0].graph.pipe;
  for (uint32_t i = 0; i < DMX_SECTION_FILTERS; ++i) {
    const DmxSectionFilter& sf = p.sectionFilter[i];
    if (!sf.handle || sf.handle == &sf) continue;
    TspfSectionFilter* x = Tspf_Psi(static_cast<TspfRecord*>(sf.handle)->object);
    uint32_t write = 0;
    HwlSi_GetPointer(x->data, &write);
    std::fprintf(stderr,
                 "fuzz board:   filter %u table %02x PID %04x %s, generation %u, slot %u control %08x, "
                 "notification %s%s, ring read %u write %u of %u\n",
                 i, static_cast<unsigned>(sf.tableId),
                 static_cast<unsigned>(sf.pidFilter < DMX_PID_FILTERS ? p.pidFilter[sf.pidFilter].pid : 0xFFFFu),
                 sf.stopped ? "stopped" : "running", static_cast<unsigned>(sf.generation),
                 static_cast<unsigned>(x->physical_slot), chip::reg_peek(x->control),
                 x->notify.active == x ? "active" : "inactive", x->notify.counted ? ", joined" : "",
                 static_cast<unsigned>(x->data_ring.read),
                 static_cast<unsigned>(x->data_ring.size ? write % x->data_ring.size : write),
                 static_cast<unsigned>(x->data_ring.size));
  }
}

// Every section the processor wrote has been reported, and every one
// queued has left the delivery thread. The delivery is the threads' own
// work, woken by the processor's interrupt: the manual clock stays where it
// is meanwhile, so that an input's time is that of its packets (feed) and
// not the number of turns a loaded host made this wait take. The bound is
// the host's time, which a loaded host stretches: past it the wait prints
// what is missing and gives up on it rather than end the run.
void settle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const DmxSectionCounts c = counts();
    const uint32_t written = chip::section::sections_written() - g_written_at_open;
    const uint32_t left = c.badCookie + c.stale + c.unmatched + c.delivered + g_unfinished;
    const uint32_t handled =
        c.queued + c.otherInstance + c.otherKind + c.noBlock + c.readFailed + c.noMessage + c.postFailed + g_unhandled;
    const uint32_t reported = c.reported + g_unreported;
    if (reported >= written && handled >= c.reported && left >= c.queued) return;
    if (std::chrono::steady_clock::now() > until) {
      report_missing(written, reported, c, handled, left);
      if (written > reported) g_unreported += written - reported;
      if (c.reported > handled) g_unhandled += c.reported - handled;
      if (c.queued > left) g_unfinished += c.queued - left;
      return;
    }
    sched_yield();
  }
}

}  // namespace

void boot(bool microcode) {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  steps::clear();
  Tspf_Process() = {};
  tspftest::set_stamp(tspftest::Stamp::kLeap);
  VyrCore_HostSetSleeper(no_sleep);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
#ifdef VYR_TSPF_MICROCODE
  if (microcode) o.tspf_microcode = VYR_TSPF_MICROCODE;
#else
  if (microcode) fail("built without the microcode");
#endif
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Os_Initialize(1) != 1) fail("the chip library's OS layer did not start");
}

SiEngineInstance* engine(uint32_t dmx) {
  if (g_engine) return g_engine;
  if (psip_engine_open(0, dmx, 0x0008, &g_engine) != SI_OK) fail("psip_engine_open");
  if (psip_engine_register_callback(g_engine, SI_NOTIFY_ALL, drop, nullptr, nullptr) != SI_OK) {
    fail("psip_engine_register_callback");
  }
  return g_engine;
}

void restart(SiEngineInstance* in) {
  // The stop, the configuration and the start go to the engine's thread
  // together, their results kept in their records: the engine runs its
  // commands in order, and the channel's command, whose reply is waited
  // for, comes last. One hand-over to that thread rather than four.
  SiCompletion stopped{kUnanswered, ~0u, {}}, configured{kUnanswered, ~0u, {}}, started{kUnanswered, ~0u, {}};
  if (g_running && psip_engine_stop(in, &stopped) != SI_OK) fail("stop");
  SiSourceSettings settings{};
  const uint32_t input[10] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  std::memcpy(settings.input, input, sizeof input);
  settings.engine_mode = 2;
  if (psip_engine_configure(in, &settings, 0, &configured) != SI_OK) fail("configure");
  if (psip_engine_start(in, 1, 1, 1, 2, &started) != SI_OK) fail("start");
  if (psip_engine_set_current_channel(in, 77, 10, 1, 10, 1, 3, 1, 0, nullptr) != SI_OK) fail("channel");
  if ((g_running && stopped.result != SI_OK) || configured.result != SI_OK || started.result != SI_OK) {
    fail("the acquisition's stop, configuration or start");
  }
  si_rrt1_start(in, 5, SI_ANY_VERSION);
  si_rrt2_start(in, SI_ANY_VERSION);
  si_dit_start(in);
  si_sit_start(in, SI_ANY_VERSION);
  g_running = true;
}

uint32_t demultiplexer() {
  if (g_dmx) return g_dmx;
  if (DMX_Open(0, &g_dmx, 1, 2, 1) != 0) fail("DMX_Open");
  chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver
  const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  if (DMX_SetInputSettings(g_dmx, settings) != 0) fail("DMX_SetInputSettings");
  g_written_at_open = chip::section::sections_written();
  return g_dmx;
}

bool feed(const uint8_t* packets, size_t count) {
  const uint32_t written = chip::section::sections_written(), reported = counts().reported;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t before = chip::section::sections_written();
    if (chip::tsp_packet::push(chip::tsp_packet::kPortB, packets + i * kPacket, kPacket) != 1)
      fail("port B refused a packet");
    if (chip::section::sections_written() != before) settle();
  }
  settle();
  // The stream's time: that of its packets at the broadcast rate, the same
  // for the same input.
  pc::advance(count * kPacketNs);
  return chip::section::sections_written() != written || counts().reported != reported;
}

void forget_partial_sections() {
  for (uint32_t slot = 0; slot < chip::section::kSlots; ++slot) chip::section::reset_slot(slot);
}

}  // namespace fuzzpsip
