// Clocks and the time base of the chip library.
#include "tvapp/chiplib/core/vyrcore_clock.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_wrappers.h"

// Turns the chip's down-counting time base into elapsed time and passes clock and PLL requests to
// the OS layer. The time functions and most PLL queries start from the crystal frequency read
// here, which falls back to kVyrNominalXtalFreq when the device cannot be opened, the request
// fails or it reports 0, so callers may divide by it. Frequency queries fill a zeroed request,
// send it through VyrCore_PllGet and return 0 Hz on failure. The PLL wrappers describe each
// argument as a part of one vyrhw_pll_req record, and a shared helper sends those parts and
// converts the service's result.
uint32_t VyrCore_GetXtalFreq() {
  uint32_t hz = 0;
  if (Os_OpenDevice(0) < 0 || Os_GetRefFreq(&hz) != 0 || hz == 0) return kVyrNominalXtalFreq;
  return hz;
}

uint32_t VyrCore_GetTicksPerSecond() { return kVyrTicksPerSecond; }

uint64_t VyrCore_ReadTimeBase(int chip) {
  uint32_t low = VyrCore_ReadReg32(chip, kTimeBaseLowReg);
  uint32_t high = VyrCore_ReadReg32(chip, kTimeBaseHighReg);
  // The low word is read again to detect a wrap, and this second value is the one paired with the
  // high word below.
  uint32_t low2 = VyrCore_ReadReg32(chip, kTimeBaseLowReg);
  // The counter counts down: a second low word above the first means the
  // low word wrapped between the reads, so the high word may be stale.
  if (low < low2) high = VyrCore_ReadReg32(chip, kTimeBaseHighReg);
  // Inverting the down-counter gives a count that rises: a counter at 0xFFFFFFFFFFFFFFFE yields 1.
  uint64_t elapsed = ~(static_cast<uint64_t>(high) << 32 | low2);
  // The result is never 0, so a counter still at its start value reads as 1 tick.
  return elapsed == 0 ? 1 : elapsed;
}

// The time base runs at half the crystal frequency. With a 54 MHz crystal, 27,000,000 ticks give
// 1000 ms. Multiplying before dividing keeps the fraction of a second.
uint64_t VyrCore_GetTimeMs() { return VyrCore_ReadTimeBase(0) * 1000u / (VyrCore_GetXtalFreq() / 2); }

uint64_t VyrCore_GetTimeCs() {
  // The milliseconds are cut to 32 bits, so this time starts again from 0 after about 49.7 days.
  // Going back to 64 bits keeps the multiplication from overflowing. For example, 1234 ms gives
  // 123.
  uint64_t ms = static_cast<uint32_t>(VyrCore_GetTimeMs());
  return ms * 100u / 1000u;
}

long VyrCore_PrintBootStage(int chip, int stage) {
  float freq = static_cast<float>(VyrCore_GetXtalFreq());
  uint32_t id = VyrCore_GetDeviceId(chip) & 0xFFFFu;
  // Only these two chip ids have the frequency halved here; for others the full crystal value is
  // the divisor.
  if (id == vyr::kDeviceM433 || id == vyr::kDeviceM423) freq /= 2.0f;
  // Only the low word is used, so the printed time wraps with it. With a divisor of 27 MHz,
  // 13,500,000 ticks print as 500 ms.
  uint32_t ticks = ~VyrCore_ReadReg32(chip, kTimeBaseLowReg);
  long ms = static_cast<long>(static_cast<float>(ticks) / freq * 1000.0f);
  std::printf("\nBOOTSTAGE%02d:%ldms\n", stage, ms);
  std::fflush(stdout);
  return ms;
}

// ---- Clock queries -------------------------------------------------------------------

namespace {

// A get-PLL request with zeroed parts and the query filled in: reference,
// PLL number and the PLL service's configuration index. Answers the
// request's result (0 success) and the output frequency.
int pll_query(uint32_t reference, uint32_t pll, uint32_t config, uint32_t* hz) {
  // The lengths copied come from the fields of vyrhw_pll_req and not from these arrays, so each
  // array must be at least as large as its field.
  uint8_t description[212] = {};
  uint32_t query[20] = {};
  uint32_t result[29] = {};
  query[0] = reference;
  query[1] = pll;
  query[5] = config;
  int r = VyrCore_PllGet(0, description, query, result);
  *hz = r == 0 ? result[1] : 0;
  return r;
}

// The PLL number also chooses the argument list: with 0 the text may hold only the result code,
// otherwise the number followed by the code. The cast through 32 bits prints a code of -1 as
// ffffffff, without sign extension to a wider long.
void print_failure(const char* text, uint32_t pll, int rc) {
  if (pll != 0) {
    std::printf(text, static_cast<long>(pll), static_cast<unsigned long>(static_cast<uint32_t>(rc)));
  } else {
    std::printf(text, static_cast<unsigned long>(static_cast<uint32_t>(rc)));
  }
  std::fflush(stdout);
}

}  // namespace

uint32_t VyrCore_GetPllFreq(int, uint32_t pll) {
  uint32_t hz;
  // The pixel PLL is queried with configuration 0 and every other PLL with configuration 1. On
  // failure pll_query has set hz to 0, so the return below is defined.
  int rc = pll_query(VyrCore_GetXtalFreq(), pll, pll == kPllPixel ? 0 : 1, &hz);
  if (rc != 0) print_failure("VyrCore_GetPClk(): could not get PLL%ld rc = 0x%08lx\n", pll, rc);
  return hz;
}

uint32_t VyrCore_GetPClk(int, uint32_t pll, uint32_t reference) {
  uint32_t hz = 0;
  int rc = 1;
  // Only the pixel PLL is answered. For any other number rc stays 1, so the message is printed and
  // 0 returned without a request. A reference of 0 stands for the crystal frequency.
  if (pll == kPllPixel) rc = pll_query(reference ? reference : VyrCore_GetXtalFreq(), kPllPixel, 0, &hz);
  if (rc != 0) {
    std::printf("VyrCore_GetPClk(): could not get PLL%ld rc = 0x%08lx\n", static_cast<long>(pll),
                static_cast<unsigned long>(static_cast<uint32_t>(rc)));
    std::fflush(stdout);
    return 0;
  }
  return hz;
}

uint32_t VyrCore_GetPCUCIClk(int, uint32_t config_index) {
  uint32_t hz;
  // The configuration index is the caller's choice here, unlike in VyrCore_GetXClk, where it is
  // fixed.
  int rc = pll_query(VyrCore_GetXtalFreq(), kPllPcu, config_index, &hz);
  if (rc != 0) print_failure("VyrCore_GetPCUCIClk(): could not get PCUPLL rc = 0x%08lx\n", 0, rc);
  return hz;
}

uint32_t VyrCore_GetXClk() {
  uint32_t hz;
  int rc = pll_query(VyrCore_GetXtalFreq(), kPllXpll, kXclkConfig, &hz);
  if (rc != 0) print_failure("VyrCore_GetXClk(): could not get XPLL rc = 0x%08lx\n", 0, rc);
  return hz;
}

// Comes from the OS layer and not from a PLL query; VyrCore_I2cInit passes this value on when it
// sets up the bus.
uint32_t VyrCore_GetMClk() { return Os_GetMemClock(); }

uint32_t VyrCore_GetMipsClk() { return Os_GetMipsClock(); }

namespace {

// Reports the call on the console and returns 1, so the three setters below change no clock.
int not_implemented(const char* name) {
  std::printf("Error: %s() is not implemented\n", name);
  std::printf("Error: Should be implemented with using PLL firmware library\n");
  std::fflush(stdout);
  return 1;
}

}  // namespace

int VyrCore_SetMClk(uint32_t) { return not_implemented("VyrCore_SetMClk"); }
int VyrCore_SetMIPSClk(uint32_t) { return not_implemented("VyrCore_SetMIPSClk"); }
int VyrCore_SetXClk(uint32_t) { return not_implemented("VyrCore_SetXClk"); }

int VyrCore_InitTimerClock() {
  Os_TimerClockInit();
  return 1;
}

// Returns 1 for a known parameter and 0 for an unknown one, the opposite of the PLL calls, where 0
// is success. A null out pointer is allowed and only tests whether the number is known.
int VyrCore_GetSystemParam(uint32_t which, uint32_t* out) {
  uint32_t v;
  switch (which) {
    case 1: v = VyrCore_GetXtalFreq(); break;
    case 2: v = 0x800000; break;
    case 3:
    case 4:
    case 5: v = 1; break;
    case 6:
    case 7: v = 256; break;
    default:
      // An unknown number still clears the output, so the caller does not go on with an old value.
      if (out) *out = 0;
      return 0;
  }
  if (out) *out = v;
  return 1;
}

// ---- PLL requests ---------------------------------------------------------------------

namespace {

// The core's PLL requests go through the OS layer's one PLL request; every
// part the caller passes is copied back, and the PLL service's 1 for
// success becomes 0.
template <size_t N>
int pll_request(uint32_t command, const OsPllPart (&parts)[N]) {
  // The number of parts is deduced from the array type, so it cannot differ from the list the
  // caller built.
  int r = Os_PllRequest(command, parts, N);
  return r == 1 ? 0 : r;
}

// Takes offset and size from the record's own field, so the caller's buffer must hold at least
// that many bytes. The final true asks for the part to be copied back.
#define VYR_PART(ptr, field) \
  OsPllPart { (ptr), offsetof(vyrhw_pll_req, field), sizeof(vyrhw_pll_req::field), true }

int three_blocks(uint32_t command, void* description, void* block1, void* block2) {
  const OsPllPart parts[] = {VYR_PART(description, description), VYR_PART(block1, block1), VYR_PART(block2, block2)};
  return pll_request(command, parts);
}

// Pairs the description with one further field whose place and size are given by the caller, which
// lets the range, init, test and property requests share it.
int with_block(uint32_t command, void* description, void* block, size_t offset, size_t size) {
  const OsPllPart parts[] = {VYR_PART(description, description), OsPllPart{block, offset, size, true}};
  return pll_request(command, parts);
}

// Expands to three separate arguments, the pointer, offset and size that with_block expects, and
// so cannot be put in parentheses as a whole.
#define VYR_BLOCK(ptr, field) (ptr), offsetof(vyrhw_pll_req, field), sizeof(vyrhw_pll_req::field)

// The divider, gate and multiplexer requests: a selector and a value word.
int selector_request(uint32_t command, size_t sel, size_t val, uint32_t selector, uint32_t* value) {
  // The selector is input only, so its part is not copied back. Both pointers refer to storage
  // that lives until the request returns.
  const OsPllPart parts[] = {OsPllPart{&selector, sel, sizeof selector, false},
                             OsPllPart{value, val, sizeof *value, true}};
  return pll_request(command, parts);
}

}  // namespace

// The chip argument is ignored here and in the other PLL wrappers.
int VyrCore_PllSet(int, void* d, void* b1, void* b2) { return three_blocks(VYRHWIOC_PLL_SET, d, b1, b2); }
int VyrCore_PllGet(int, void* d, void* b1, void* b2) { return three_blocks(VYRHWIOC_PLL_GET, d, b1, b2); }
int VyrCore_PllSetIORange(int, void* d, uint32_t* r) {
  return with_block(VYRHWIOC_PLL_SET_IO_RANGE, d, VYR_BLOCK(r, io_range));
}
int VyrCore_PllGetIORange(int, void* d, uint32_t* r) {
  return with_block(VYRHWIOC_PLL_GET_IO_RANGE, d, VYR_BLOCK(r, io_range));
}
int VyrCore_PllSetTuneRange(int, void* d, uint32_t* r) {
  return with_block(VYRHWIOC_PLL_SET_TUNE_RANGE, d, VYR_BLOCK(r, tune_range));
}
int VyrCore_PllGetTuneRange(int, void* d, uint32_t* r) {
  return with_block(VYRHWIOC_PLL_GET_TUNE_RANGE, d, VYR_BLOCK(r, tune_range));
}
int VyrCore_PllInit(int, void* d, void* b) { return with_block(VYRHWIOC_PLL_INIT, d, VYR_BLOCK(b, init_block)); }
int VyrCore_PllTest(int, void* d, uint32_t* b) { return with_block(VYRHWIOC_PLL_TEST, d, VYR_BLOCK(b, test_block)); }
int VyrCore_PllSetProperty(int, void* d, uint32_t* b) {
  return with_block(VYRHWIOC_PLL_SET_PROPERTY, d, VYR_BLOCK(b, property_block));
}
int VyrCore_PllGetProperty(int, void* d, uint32_t* b) {
  return with_block(VYRHWIOC_PLL_GET_PROPERTY, d, VYR_BLOCK(b, property_block));
}
int VyrCore_PllSetPostDivider(int, uint32_t s, uint32_t v) {
  // The service may write the value back, but it lands in the local parameter and the caller does
  // not see it. The gate and multiplexer setters work the same way.
  return selector_request(VYRHWIOC_PLL_SET_POST_DIVIDER, offsetof(vyrhw_pll_req, post_divider_sel),
                          offsetof(vyrhw_pll_req, post_divider_val), s, &v);
}
int VyrCore_PllGetPostDivider(int, uint32_t s, uint32_t* v) {
  // Starts at 0 so that a request that copies nothing back still gives a defined value.
  uint32_t word = 0;
  int r = selector_request(VYRHWIOC_PLL_GET_POST_DIVIDER, offsetof(vyrhw_pll_req, post_divider_sel),
                           offsetof(vyrhw_pll_req, post_divider_val), s, &word);
  // Stored whatever the result was, so the caller must check the return value before trusting it.
  // The gate and multiplexer getters do the same.
  if (v) *v = word;
  return r;
}
int VyrCore_PllSetClockGate(int, uint32_t s, uint32_t v) {
  return selector_request(VYRHWIOC_PLL_SET_CLOCK_GATE, offsetof(vyrhw_pll_req, clock_gate_sel),
                          offsetof(vyrhw_pll_req, clock_gate_val), s, &v);
}
int VyrCore_PllGetClockGate(int, uint32_t s, uint32_t* v) {
  uint32_t word = 0;
  int r = selector_request(VYRHWIOC_PLL_GET_CLOCK_GATE, offsetof(vyrhw_pll_req, clock_gate_sel),
                           offsetof(vyrhw_pll_req, clock_gate_val), s, &word);
  if (v) *v = word;
  return r;
}
int VyrCore_PllSetClockMux(int, uint32_t s, uint32_t v) {
  return selector_request(VYRHWIOC_PLL_SET_CLOCK_MUX, offsetof(vyrhw_pll_req, clock_mux_sel),
                          offsetof(vyrhw_pll_req, clock_mux_val), s, &v);
}
int VyrCore_PllGetClockMux(int, uint32_t s, uint32_t* v) {
  uint32_t word = 0;
  int r = selector_request(VYRHWIOC_PLL_GET_CLOCK_MUX, offsetof(vyrhw_pll_req, clock_mux_sel),
                           offsetof(vyrhw_pll_req, clock_mux_val), s, &word);
  if (v) *v = word;
  return r;
}
