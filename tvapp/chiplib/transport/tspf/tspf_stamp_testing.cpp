// The firmware time stamp as the transport-stream processor's tests see
// it (link-time wrapping): the real one, the real one with the manual clock
// moved by 1 us (or 100 us) for every read after the first, a stamp that
// never moves, or 0.
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace tspftest {
namespace {
Stamp g_stamp = Stamp::kReal;
uint32_t g_reads = 0;
}  // namespace
void set_stamp(Stamp mode) {
  g_stamp = mode;
  g_reads = 0;
}
uint32_t stamp_reads() { return g_reads; }
}  // namespace tspftest

VYR_STANDIN(uint64_t, FwHkdReadTimestamp, (HwlProcessContext* context)) {
  using tspftest::Stamp;
  ++tspftest::g_reads;
  switch (tspftest::g_stamp) {
    case Stamp::kStuck: return 0x123456;
    case Stamp::kZero: return 0;
    case Stamp::kAdvance:
      if (tspftest::g_reads > 1) pc::advance(1000);
      break;
    case Stamp::kLeap:
      if (tspftest::g_reads > 1) pc::advance(100000);
      break;
    case Stamp::kReal: break;
  }
  return VYR_REAL(FwHkdReadTimestamp)(context);
}
