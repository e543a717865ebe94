// Clock frequencies from the clock multiplexers, post dividers and PLLs, and
// PLL register access for power management and module load.
#include "hwaccess/lld/clock/lld_clock.h"

#include "hwaccess/lld/clock/lld_pll_ops.h"
#include "hwaccess/lld/clock/lld_pll_records.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// Runs a two-entry register batch: select PLL register `index` (low 8 bits
// of the index register, the rest kept), then `data` on the data register.
uint32_t pll_batch(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t data_op, uint32_t value) {
  // The first entry carries the count, 2. The last field of an entry masks the bits to keep: with
  // 0xABCDEF00 in the index register, index 200 leaves 0xABCDEFC8. `data_op` is 1 for a read,
  // whose result comes back in the entry, and 2 for a write.
  lld_atomic_entry e[3] = {
      {2u << 4, 0, 0},
      {0x8u << 4 | 6u, index & 0xFFu, 0xFFFFFF00u},
      {0xCu << 4 | data_op, value, 0},
  };
  HkKernelAddressing kernel_buffers;
  lld_atomic_reg_access_nolock(info, e);
  return e[2].value;
}

// Output of PLL `pll` at tap `tap` as the PLL library reads it; false when
// the PLL cannot be read.
bool pll_query(tag_HKD_DEVICE_INFO* info, uint32_t pll, uint32_t tap, uint32_t* hz) {
  // Its zero ePll makes the record take the id from the request.
  HFW_PLL_INFO desc = {};
  HFW_PLL_REQUEST req = {};
  HFW_PLL_STATUS st = {};
  req.dwRefFrequency = lld_get_reffreq(info);
  req.ePll = pll;
  req.dwTap = tap;
  const LldPllOps* ops = lld_pll_ops();
  if (!ops) return false;
  // Interrupts are off only around the library call; the result is tested once they are restored,
  // so the failure return cannot leave them off.
  uint32_t s = lld_os_disable_ints();
  int r = ops->get_pll(info, &desc, &req, &st);
  lld_os_restore_ints(s);
  if (r != HFW_PLL_OK) return false;
  *hz = st.dwTunedFrequency;
  return true;
}

uint32_t mux(tag_HKD_DEVICE_INFO* info, uint32_t id) {
  // 999 stays when no table is registered. It is above every selector value the callers accept, so
  // they fall back to a default or give up on the PLL.
  uint32_t v = 999;
  if (const LldPllOps* ops = lld_pll_ops()) ops->get_clock_mux(info, id, &v);
  return v;
}

uint32_t post(tag_HKD_DEVICE_INFO* info, uint32_t tap) {
  uint32_t v = 0;
  if (const LldPllOps* ops = lld_pll_ops()) ops->get_post_divider(info, tap, &v);
  return v;
}

// Rounds to nearest, so 7 / 2 gives 4. The sum is 64 bits wide because x + d / 2 can pass 32 bits;
// d must not be 0, which both callers ensure.
uint32_t nearest(uint32_t x, uint32_t d) { return static_cast<uint32_t>((static_cast<uint64_t>(x) + d / 2) / d); }

}  // namespace

uint32_t lld_pllr(tag_HKD_DEVICE_INFO* info, uint32_t index) { return pll_batch(info, index, 1, 0); }

int lld_pllw(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t value) {
  pll_batch(info, index, 2, value);
  return 0;
}

uint32_t lld_get_board_reffreq(tag_HKD_DEVICE_INFO* info) {
  uint32_t straps = lld_rd32(info->regbase, 0x48);
  if (!(straps & (1u << 6))) return lld_get_reffreq(info);
  return (straps & ((1u << 14) | (1u << 15))) ? 66000000u : 33000000u;
}

uint32_t lld_GetXClock(tag_HKD_DEVICE_INFO* info) {
  uint32_t hz = 0;
  return pll_query(info, 8, 37, &hz) ? hz : 0;
}

uint32_t lld_GetMClock(tag_HKD_DEVICE_INFO* info) {
  uint32_t base;
  switch (mux(info, 7)) {
    case 0: return lld_get_board_reffreq(info);
    case 1: base = 1; break;
    case 2: base = 2; break;
    case 3: base = 4; break;
    case 4: base = 8; break;
    case 5: return lld_GetXClock(info);
    case 6: return kUnknown;
    default: return lld_get_reffreq(info);
  }
  // A post divider reading 0 counts as 1, so d is never 0: with base 2 it turns 360 MHz into 180
  // MHz.
  uint32_t p = post(info, 29);
  uint32_t d = (p ? p : 1) * base;
  uint32_t f = 0;
  // Keeps a failed PLL read, answered with kUnknown, apart from a multiplexer setting without a
  // source, which leaves f at 0 and answers 0.
  bool ok = true;
  switch (mux(info, 78)) {
    case 0:
      switch (mux(info, 2)) {
        case 0: {
          uint32_t sel = mux(info, 75);
          if (sel > 3) ok = false;
          else ok = pll_query(info, 6, sel == 0 ? 25 : (sel == 1 ? 26 : 27), &f);
          break;
        }
        case 1: f = lld_get_board_reffreq(info); break;
        default: f = 0; break;
      }
      break;
    case 1:
      switch (mux(info, 87)) {
        case 0: {
          uint32_t sel = mux(info, 54);
          // Selectors 0 and 3 share tap 34 here, whereas multiplexer 53 in lld_GetMipsPllFreq
          // sends 2 and 3 to tap 36; the two mappings are not interchangeable.
          if (sel > 3) ok = false;
          else ok = pll_query(info, 5, sel == 1 ? 35 : (sel == 2 ? 36 : 34), &f);
          break;
        }
        case 1: f = lld_get_board_reffreq(info); break;
        default: f = 0; break;
      }
      break;
    default: f = 0; break;
  }
  if (!ok) return kUnknown;
  return nearest(f, d);
}

uint32_t lld_GetMipsPllFreq(tag_HKD_DEVICE_INFO* info) {
  // 0, 2 and values above 3 answer at once, without post divider 28. Only 1 (PLL 6 path) and 3
  // (PLL 5 path) go on to the division at the end.
  uint32_t m61 = mux(info, 61);
  if (m61 == 0) return lld_get_board_reffreq(info);
  if (m61 == 2) return lld_GetXClock(info);
  if (m61 > 3) return lld_get_reffreq(info);
  uint32_t p = post(info, 28);
  uint32_t f = kUnknown;
  if (m61 == 1) {
    uint32_t m62 = mux(info, 62);
    if (m62 == 0) {
      uint32_t sel = mux(info, 71);
      uint32_t tap = sel == 1 ? 26 : (sel == 2 ? 27 : 25);
      if (sel > 3 || !pll_query(info, 6, tap, &f)) f = kUnknown;
    } else if (m62 == 1) {
      f = mux(info, 70);
    }
  } else {
    // Multiplexer 61 = 3: PLL 5's taps 34-36 (multiplexer 53) or the board
    // reference, divided by post divider 28 as on the PLL 6 path.
    uint32_t m87 = mux(info, 87);
    if (m87 == 0) {
      uint32_t sel = mux(info, 53);
      uint32_t tap = sel == 0 ? 34 : (sel == 1 ? 35 : 36);
      if (sel > 3 || !pll_query(info, 5, tap, &f)) f = kUnknown;
    } else if (m87 == 1) {
      f = lld_get_board_reffreq(info);
    }
  }
  // Unlike the memory clock, a post divider of 0 is a failure here, and this test also keeps
  // nearest() from dividing by 0.
  if (p == 0 || f == kUnknown) return kUnknown;
  return nearest(f, p);
}

uint32_t lld_get_bsp_version() { return 0x14000000u; }
