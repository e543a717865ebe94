// The audio clock container, the audio PLL programming, the A2D owners and
// the audio FIFOs (see fw_audio.h).
#include "tvapp/chiplib/audio/fw_audio.h"

#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_FRAMEWORK;
constexpr int HWL_ERROR_NOT_POSSIBLE = 15;
constexpr int HWL_ERROR_ALREADY_OWNED = HWL_ERROR_FIFO_INT_TAKEN;
constexpr int HWL_ERROR_TIMEOUT = 21;
constexpr int HWL_ERROR_BUSY = 23;

// ---- Registers ----

uint32_t rd(uint32_t chip, uint32_t offset) { return VyrCore_ReadReg32(static_cast<int>(chip), offset); }
void wr(uint32_t chip, uint32_t offset, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), offset, value); }
void set_bits(uint32_t chip, uint32_t offset, uint32_t bits) { wr(chip, offset, rd(chip, offset) | bits); }
void clear_bits(uint32_t chip, uint32_t offset, uint32_t bits) { wr(chip, offset, rd(chip, offset) & ~bits); }
// Replaces `width` bits from `shift` up and leaves the rest of the word as read; a value too wide
// for the field is cut by the mask. For shift 7, width 3 and value 5 the mask is 0x380 and the
// bits written are 0x280. The width has to stay below 32, since a shift by 32 is undefined.
void put_field(uint32_t chip, uint32_t offset, uint32_t shift, uint32_t width, uint32_t value) {
  const uint32_t mask = ((1u << width) - 1u) << shift;
  wr(chip, offset, (rd(chip, offset) & ~mask) | ((value << shift) & mask));
}
uint32_t field(uint32_t chip, uint32_t offset, uint32_t shift, uint32_t width) {
  return (rd(chip, offset) >> shift) & ((1u << width) - 1u);
}

// Waits until `done` answers true, at most `limit_ms` of the millisecond
// clock (its wrap allowed for); true when it did.
template <typename Done>
bool wait_ms(uint32_t limit_ms, Done done) {
  const uint32_t start = static_cast<uint32_t>(VyrCore_GetTimeMs());
  for (;;) {
    if (done()) return true;
    // The unsigned 32-bit difference stays right across a wrap: from 0xFFFFFFF0 to 0x10 it gives
    // 32. At the limit the condition is asked once more, because it may have come true since the
    // last look.
    if (static_cast<uint32_t>(VyrCore_GetTimeMs()) - start >= limit_ms) return done();
    VyrCore_Sleep(1);
  }
}

// The order counts: null first, then the validity check, and only then the frame pointer. chip_of
// reads the frame without a check, so callers come through here first.
bool context_ok(const HwlProcessContext* context) { return context && Hwl_ContextValid(context) && context->frame; }
uint32_t chip_of(const HwlProcessContext* context) { return context->frame->chip; }

// ---- The sampling-frequency table ----

struct FsEntry {
  uint32_t hz;
  // Goes into the 5-bit field at bit 12 of kAfoFsControlReg. The closing entry pairs code 31 with
  // the hz value 0xFFFFFFFF, which is no real rate: FwAudio_FsCode finds it, but FwAudio_FsRate
  // passes over it.
  uint32_t code;
};
// clang-format off
constexpr FsEntry kFsTable[] = {
    {192000, 24}, {176400, 21}, {128000, 18}, {96000, 23}, {88020, 20}, {64000, 17}, {52734, 7},
    {48000, 1},   {44100, 0},   {44056, 3},   {32000, 2},  {24000, 9},  {22050, 8},  {16000, 10},
    {12000, 22},  {11025, 19},  {8000, 16},   {0xFFFFFFFF, 31},
};
// clang-format on

// ---- The PLL requests ----

// A set request of the PLL service in its three parts: the PLL record, the
// settings block and the result block.
struct PllRequest {
  uint32_t pll[53];
  uint32_t settings[20];
  uint32_t result[29];
};

// Programs PLL `id` from `input` Hz to `output` Hz; 0 and the divider base
// (the tuned frequency times the post divider the result reports).
int set_pll(uint32_t chip, uint32_t id, uint32_t tap, uint32_t input, uint32_t output, uint64_t* base) {
  // Starting from zeros leaves every setting that is not named below at 0.
  PllRequest q = {};
  q.settings[0] = input;
  q.settings[1] = id;
  q.settings[2] = output;
  q.settings[5] = tap;
  q.settings[11] = 1;  // the full sequence
  q.settings[13] = 1;  // wait for lock
  const int r = VyrCore_PllSet(static_cast<int>(chip), q.pll, q.settings, q.result);
  if (r != 0) return r;
  // A reported post divider of 0 counts as 1; otherwise the base would be 0 and so would the
  // dividers that program_audio_plls derives from it.
  const uint32_t tuned = q.result[2], post = q.result[12];
  *base = static_cast<uint64_t>(tuned) * (post ? post : 1u);
  return 0;
}

// Answers 0 for a zero divisor instead of dividing by it. Rounding matters just below a multiple:
// 147455999 by 49152000 truncates to 2 but rounds to 3.
uint32_t divide(uint64_t f, uint64_t by, bool rounded) {
  if (by == 0) return 0;
  return static_cast<uint32_t>(rounded ? (f + by / 2) / by : f / by);
}

constexpr uint32_t kPllFlagSlave = 0x100;  // mode 3: PLL 3 runs at f x n

// Programs the audio PLL pair for rate f, oversampling n and PLL mode m.
int program_audio_plls(uint32_t chip, uint32_t f, uint32_t n, uint32_t m, uint32_t flags, uint32_t kind) {
  // The mode is written before either PLL is set, and an early return further down does not undo
  // it.
  put_field(chip, kAfoClockConfigReg, 28, 4, m);
  set_bits(chip, kAfoSelectReg, 1u << 30);
  const uint32_t xtal = VyrCore_GetXtalFreq();
  uint64_t first = 0, second = 0;
  int r;
  // PLL 3 comes first because PLL 4 takes its output as input. In mode 0 it runs from the crystal
  // to 27 MHz, or to f x n with the slave flag. In mode 1 it multiplies a clock of 64 x f instead:
  // for 48000 Hz, 3072000 Hz in and 147456000 Hz out.
  if (m == 0) {
    r = set_pll(chip, 3, 8, xtal, (flags & kPllFlagSlave) ? f * n : 27000000, &first);
  } else {
    if (kind == kAudioKindHdmi) {
      set_bits(chip, kAfoFlushReg, 1u);
    } else {
      clear_bits(chip, kAfoFlushReg, 1u);
    }
    r = set_pll(chip, 3, 8, f * 64, f * 3072, &first);
  }
  if (r != 0) return r;
  for (uint32_t tap : {10u, 11u, 12u}) VyrCore_PllSetPostDivider(static_cast<int>(chip), tap, 1);
  VyrCore_Sleep(1);
  // This repeats the frequency asked of PLL 3 above, so the two expressions must change together.
  // The product fits in 32 bits for the rates of kFsTable: 192000 x 3072 is 589824000.
  const uint32_t input = m == 0 ? ((flags & kPllFlagSlave) ? f * n : 27000000) : f * 3072;
  r = set_pll(chip, 4, 9, input, f * 3072, &second);
  if (r != 0) return r;
  for (uint32_t tap : {13u, 14u, 15u}) VyrCore_PllSetPostDivider(static_cast<int>(chip), tap, 1);
  VyrCore_Sleep(1);

  // The output dividers count from PLL 3 in mode 1 and from PLL 4 in mode 0, so the base must
  // follow the same choice. Only mode 1 rounds; mode 0 truncates.
  const uint64_t big_f = m == 1 ? first : second;
  const bool rounded = m == 1;
  // With a base of 147456000 and f = 48000 this gives w = 3 (49152000 Hz) and v = 48 (3072000 Hz).
  // The oversampled clock divider u is 12 for n = 256 and 8 for n = 384.
  const uint32_t w = divide(big_f, uint64_t{f} * 1024, rounded);
  const uint32_t v = divide(big_f, uint64_t{f} * 64, rounded);
  const uint32_t u = divide(big_f, uint64_t{f} * n, rounded);
  VyrCore_PllSetClockMux(static_cast<int>(chip), 8, m);
  VyrCore_PllSetClockMux(static_cast<int>(chip), 9, kind == kAudioKindHdmi ? 1 : 0);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 18, w);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 19, 2);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 21, 2);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 16, u);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 20, 4);
  VyrCore_PllSetPostDivider(static_cast<int>(chip), 22, 64);
  if (kind == kAudioKindAadc) VyrCore_PllSetPostDivider(static_cast<int>(chip), 17, v);
  // Clears bits 16 and 17, sets the top four bits and keeps the others.
  VyrCore_WritePllReg(static_cast<int>(chip), 124,
                      (VyrCore_ReadPllReg(static_cast<int>(chip), 124) & 0x0FFCFFFFu) | 0xF0000000u);
  VyrCore_WritePllReg(static_cast<int>(chip), 5, VyrCore_ReadPllReg(static_cast<int>(chip), 5) & ~0xC0000000u);

  VyrCore_ExternalAudioControl(static_cast<int>(chip), 0, 1);
  set_bits(chip, kAfoFsControlReg, 3u << 24);
  // The gates open after both PLLs, the muxes and the dividers are set; a PLL failure returns
  // earlier and does not reach them.
  for (uint32_t gate : {5u, 10u, 6u, 7u, 12u}) VyrCore_PllSetClockGate(static_cast<int>(chip), gate, 1);
  struct Extra {
    uint32_t flag, gate;
  };
  for (Extra e : {Extra{0x400000, 15}, Extra{0x40, 4}, Extra{0x1000, 9}, Extra{0x800, 8}, Extra{0x80000, 13}}) {
    if (flags & e.flag) VyrCore_PllSetClockGate(static_cast<int>(chip), e.gate, 1);
  }
  return 0;
}

// ---- The container ----

HwlAudioContainer* container_of(HWL_HANDLE handle) { return static_cast<HwlAudioContainer*>(handle); }

// An open container whose owner is a context of this process: the owner
// word of another process's container is never followed.
bool container_ok(const HwlAudioContainer* c) {
  // Number 0 marks a closed record: Hwl_AudioContainerClose zeroes the record and
  // Hwl_AudioContainerOpen sets the number to 1.
  if (!c || c->number == 0) return false;
  for (HwlProcessContext* own : HwlProcessContextTable) {
    if (own && own == c->owner) return context_ok(own);
  }
  return false;
}

// The values are matched by position, so their order has to follow the fields of
// HwlAudioClockState.
HwlAudioClockState clock_state_of(const HwlAudioContainer* c) {
  return {c->mode, c->fs_code, c->value, c->fs_value, c->kind, c->detail};
}

// Last step of both bind calls. The container counts as bound from here on, even when the clocks
// are not or cannot be programmed.
int program_bound(HwlAudioContainer* c) {
  c->flags |= kAudioContainerBound;
  // Outside modes 1 and 2 the clocks cannot be set without a known rate, so the bind succeeds now
  // and Hwl_AudioContainerSetFsEx programs them once the rate arrives.
  if (!(c->flags & kAudioContainerFsKnown) && c->mode != 1 && c->mode != 2) return HWL_OK;
  const HwlAudioClockState state = clock_state_of(c);
  const int r = FwPll_SetAudioClocks(c->owner, &state, c->oversampling);
  if (r != 0) Hwl_DebugPrint(kModule, 3, "Hwl_AudioContainerBind(): FwPll_SetAudioClocks() failed\r\n");
  return r;
}

// ---- The FIFOs ----

bool pair_eq(FwAfoPair a, FwAfoPair b) { return a.kind == b.kind && a.sub == b.sub; }
// Kind 0 means free, in the owner and the reservation slots alike.
bool owned(FwAfoPair p) { return p.kind != 0; }

// The FIFO and selector of an owner pair; false for a pair without one.
bool fifo_of(FwAfoPair p, uint32_t* fifo, uint32_t* selector) {
  struct Row {
    FwAfoPair pair;
    uint32_t fifo, selector;
  };
  // FIFO 1 serves two pairs, {5, 1} with selector 1 and {7, 2} with selector 2. This is the clash
  // that Acquire_Fifo settles by moving the kind-5 owner elsewhere.
  static constexpr Row kRows[] = {{{5, 1}, 1, 1}, {{6, 1}, 3, 0}, {{7, 1}, 0, 0}, {{7, 2}, 1, 2}, {{7, 3}, 2, 3}};
  for (const Row& r : kRows) {
    if (pair_eq(r.pair, p)) {
      *fifo = r.fifo;
      *selector = r.selector;
      return true;
    }
  }
  return false;
}

// FIFOs 0 to 3 have their enable bits at 27 to 30, so t must not exceed 3.
bool fifo_running(uint32_t chip, uint32_t t) { return (rd(chip, kAfoEnableReg) >> (27 + t)) & 1u; }

// Flushes FIFO t; 0, or 1 when its empty bit did not come in 30 ms.
int flush_fifo(uint32_t chip, FwAudioShared* sh, uint32_t t) {
  // These two status bits are cleared even when the FIFO turns out not to be running.
  clear_bits(chip, kAfoStatusReg, (1u << 10) | (1u << 12));
  if (!fifo_running(chip, t)) return 0;
  const uint32_t empty_bit = 1u << (18 + t), enable_bit = 1u << (27 + t);
  // Comes from the shared bookkeeping, not from the register, so it is the value last stored by
  // Acquire_Fifo, apply_selectors or FwAfo_IntoFifo.
  const uint32_t selector = sh->selectors[t];
  // An empty FIFO needs no flush request: it is switched off at once, and with selector 1 bit 20
  // of the enable register is pulsed as well.
  if (rd(chip, kAfoStatusReg) & empty_bit) {
    clear_bits(chip, kAfoEnableReg, enable_bit);
    if (selector == 1) {
      set_bits(chip, kAfoEnableReg, 1u << 20);
      clear_bits(chip, kAfoEnableReg, 1u << 20);
    }
    return 0;
  }
  if (t == 3) {
    Hwl_DebugPrint(kModule, 5, "Flushing Fifo H\n");
  } else {
    Hwl_DebugPrint(kModule, 5, "Flushing Fifo %c\n", static_cast<char>('A' + t));
  }
  // FIFO C gets selector 1 when Acquire_Fifo moves the {5, 1} owner there. For that case the field
  // at bits 24 and 25 is held at 0 during the flush and put back afterwards.
  const bool hold_c = t == 2 && selector == 1;
  const uint32_t saved = field(chip, kAfoSelectReg, 24, 2);
  if (hold_c) put_field(chip, kAfoSelectReg, 24, 2, 0);
  const uint32_t request = 1u << (kAfoFlushRequestShift + (selector & 3u));
  set_bits(chip, kAfoFlushReg, request);
  const bool empty = wait_ms(30, [&] { return (rd(chip, kAfoStatusReg) & empty_bit) != 0; });
  // The request is withdrawn and the FIFO switched off after a timeout too, so an answer of 1
  // still leaves the FIFO stopped.
  clear_bits(chip, kAfoFlushReg, request);
  clear_bits(chip, kAfoEnableReg, enable_bit);
  if (hold_c) put_field(chip, kAfoSelectReg, 24, 2, saved);
  return empty ? 0 : 1;
}

// Writes the default selectors of the free FIFOs among A..C and the
// selector field.
void apply_selectors(uint32_t chip, FwAudioShared* sh) {
  // Covers FIFOs A to C; an owner of FIFO H is not counted. With none or all three owned, the
  // stored selectors stay as they are and the field is just written again.
  bool taken[3];
  uint32_t count = 0;
  for (uint32_t t = 0; t < 3; ++t) count += (taken[t] = owned(sh->owners[t])) ? 1 : 0;
  if (count == 1) {
    // Row by owned FIFO, giving the selectors of the other two in rising order. With only B owned,
    // A gets 0 and C gets 3.
    static constexpr uint32_t kOthers[3][2] = {{2, 3}, {0, 3}, {0, 2}};
    const uint32_t own = taken[0] ? 0 : (taken[1] ? 1 : 2);
    uint32_t k = 0;
    for (uint32_t t = 0; t < 3; ++t) {
      if (t != own) sh->selectors[t] = kOthers[own][k++];
    }
  } else if (count == 2) {
    const uint32_t free_fifo = !taken[0] ? 0 : (!taken[1] ? 1 : 2);
    // Takes the first selector, in this order of preference, that neither owned FIFO uses. Three
    // candidates would do to find a free one, so the search always succeeds.
    for (uint32_t candidate : {0u, 2u, 3u, 1u}) {
      bool used = false;
      for (uint32_t t = 0; t < 3; ++t) used = used || (t != free_fifo && sh->selectors[t] == candidate);
      if (!used) {
        sh->selectors[free_fifo] = candidate;
        break;
      }
    }
  }
  Hwl_DebugPrint(kModule, 6, "fifo ownership flags- A:%d B:%d C:%d \r\n", taken[0] ? 1 : 0, taken[1] ? 1 : 0,
                 taken[2] ? 1 : 0);
  // Two bits per FIFO with A lowest: selectors 0, 2 and 1 for A, B and C give 0x18.
  uint32_t bits = 0;
  for (uint32_t t = 0; t < 3; ++t) bits |= (sh->selectors[t] & 3u) << (2 * t);
  put_field(chip, kAfoSelectReg, 0, 6, bits);
}

// The pair that feeds the FIFO of a requested path; 0, 2 (no mapping) or
// 15 (not possible now).
int map_path(uint32_t chip, const FwAudioShared* sh, FwAfoPair path, FwAfoPair* mapped) {
  const uint32_t m = sh->mux_flags;
  const uint32_t a = field(chip, 0x02404, 22, 2), b = field(chip, 0x02404, 24, 2);
  const uint32_t c = field(chip, 0x026D4, 25, 1), f = field(chip, 0x026D4, 27, 1);
  const uint32_t d = field(chip, 0x025EC, 6, 2), e = field(chip, 0x025EC, 4, 1);
  const uint32_t g = field(chip, 0x02400, 0, 2), h = field(chip, 0x0265C, 18, 1);
  // Shared by the paths {12, 1}, {12, 3} and {16, 1}. With a = 0 and b = 2 it is {7, 1}; with a =
  // 2 it is {7, 2} or {7, 3}, depending on c.
  const FwAfoPair route = (a == 2 || b == 1) ? FwAfoPair{7, c == 1 ? 2u : 3u} : FwAfoPair{b == 2 ? 7u : 5u, 1};
  const bool route_possible = (m & 0x4) && (m & (0x2 | 0x100));
  uint32_t fifo, selector;
  // A pair that can own a FIFO itself maps to itself, without looking at the routing registers or
  // the mux flags.
  if (fifo_of(path, &fifo, &selector)) {
    *mapped = path;
    return HWL_OK;
  }
  if (path.kind == 12 && (path.sub == 1 || path.sub == 3)) {
    if (!route_possible) return HWL_ERROR_NOT_POSSIBLE;
    *mapped = route;
    return HWL_OK;
  }
  if (path.kind == 12 && path.sub == 2) {
    // Both groups of flags must have at least one member set, though h from the register can stand
    // in for the second group.
    if (!((m & 0x10) || (m & 0x40)) || !(h || (m & 0x8) || (m & 0x200))) return HWL_ERROR_NOT_POSSIBLE;
    *mapped = (d == 2 || e == 1 || h == 1) ? FwAfoPair{7, f == 1 ? 2u : 3u} : FwAfoPair{5, 1};
    return HWL_OK;
  }
  if (path.kind == 16 && path.sub == 1) {
    if (!(m & 0x1)) return HWL_ERROR_NOT_POSSIBLE;
    // Value 0 follows the same route as kind 12 and has the same condition. Value 3 lands in the
    // default case and needs flag 0x100 instead.
    switch (g) {
      case 0:
        if (!route_possible) return HWL_ERROR_NOT_POSSIBLE;
        *mapped = route;
        return HWL_OK;
      case 1: *mapped = {7, 1}; return HWL_OK;
      case 2: *mapped = {5, 1}; return HWL_OK;
      default:
        if (!(m & 0x100)) return HWL_ERROR_NOT_POSSIBLE;
        *mapped = {7, c == 1 ? 2u : 3u};
        return HWL_OK;
    }
  }
  return HWL_ERROR_BAD_ARGUMENT;
}

// The FIFO calls work on chip 0 only; a valid context of another chip fails here.
bool fifo_context_ok(const HwlProcessContext* context) { return context_ok(context) && chip_of(context) == 0; }

}  // namespace

// ---- Sampling frequencies ----

int32_t FwAudio_FsCode(uint32_t hz) {
  for (const FsEntry& e : kFsTable) {
    if (e.hz == hz) return static_cast<int32_t>(e.code);
  }
  return -1;
}

// The reverse of FwAudio_FsCode: code 24 gives 192000. A code without a real rate, 31 included,
// falls back to 48000, so callers get a usable number but cannot tell that the code was unknown.
uint32_t FwAudio_FsRate(uint32_t code) {
  for (const FsEntry& e : kFsTable) {
    if (e.code == code && e.hz != 0xFFFFFFFF) return e.hz;
  }
  return 48000;
}

// ---- The container ----

int Hwl_AudioContainerOpen(HwlProcessContext* context, uint32_t id, HWL_HANDLE* handle, uint32_t value,
                           int32_t oversampling) {
  if (!handle) return HWL_ERROR_NULL_POINTER;
  if (!context_ok(context)) return HWL_ERROR_INVALID_HANDLE;
  if (id != kHwlAudioContainerPrimary) return HWL_ERROR_NOT_SUPPORTED;
  HwlAudioContainer* c = FwAudio_Container(context->frame, 0);
  // The record sits in the frame, and a number other than 0 means it is already open. A second
  // open is refused until the first is closed.
  if (c->number != 0) return HWL_ERROR_NOT_SHARED;
  if (oversampling == -1) oversampling = 256;
  if (oversampling != 256 && oversampling != 384) return HWL_ERROR_BAD_PARAMETER;
  // The reservation comes before the record is touched, so a refusal leaves the container closed.
  if (VyrCore_HwResourceAlloc(chip_of(context), HWL_FRAMEWORK, 1, id) != 0) return HWL_ERROR_CORE_DRIVER;
  *c = {};
  c->value = value;
  // In mode 1 the clocks can be programmed without a bind and without a known rate, so
  // Hwl_AudioContainerSetFsEx works directly on a freshly opened container.
  c->mode = 1;
  c->oversampling = static_cast<uint32_t>(oversampling);
  c->fs_code = kHwlAudioFsUnknown;
  c->owner = context;
  c->kind = kAudioKindDefault;
  c->number = 1;
  *handle = c;
  return HWL_OK;
}

int Hwl_AudioContainerClose(HWL_HANDLE handle) {
  HwlAudioContainer* c = container_of(handle);
  if (!container_ok(c)) return HWL_ERROR_INVALID_HANDLE;
  // Chip and number are read before the record is zeroed, because the release below still needs
  // them. The container is closed even if that release fails.
  const uint32_t chip = chip_of(c->owner);
  const uint32_t number = c->number;
  *c = {};
  if (VyrCore_HwResourceFree(chip, HWL_FRAMEWORK, 1, 0x10000 | number) != 0) return HWL_ERROR_CORE_DRIVER;
  return HWL_OK;
}

// Binds with master 0, so an HDMI bind through this call answers HWL_ERROR_NOT_SUPPORTED; it needs
// Hwl_AudioContainerBindEx with a master.
int Hwl_AudioContainerBind(HWL_HANDLE handle, uint32_t flags, uint32_t unused) {
  return Hwl_AudioContainerBindEx(handle, flags, unused, 0);
}

int Hwl_AudioContainerBindEx(HWL_HANDLE handle, uint32_t flags, uint32_t, uint32_t master) {
  HwlAudioContainer* c = container_of(handle);
  if (!container_ok(c)) return HWL_ERROR_INVALID_HANDLE;
  // The flags are tested in a fixed order and the first match wins, so I2S goes before HDMI and
  // HDMI before the analogue converter when several are set.
  if (flags & kAudioKindI2si) {
    // Container 1 gets mode 5 with a master and 3 without. The +1 for container 2 gives 6 or 4,
    // which FwPll_SetAudioClocks turns down.
    c->mode = (master ? 5 : 3) + (c->number == 2 ? 1 : 0);
    c->kind = kAudioKindI2si;
    c->detail = c->number;
  } else if (flags & kAudioKindHdmi) {
    if (c->number != 1 || !master) return HWL_ERROR_NOT_SUPPORTED;
    c->mode = 5;
    c->kind = kAudioKindHdmi;
    c->detail = 0;
  } else if (flags & kAudioKindAadc) {
    if (c->number != 1 || master) return HWL_ERROR_NOT_SUPPORTED;
    c->mode = 1;
    c->kind = kAudioKindAadc;
    c->detail = 1;
  } else {
    if (flags != 0 && !(flags & kAudioKindDefault)) return HWL_ERROR_BAD_ARGUMENT;
    c->mode = c->number == 1 ? 1 : 2;
    c->kind = kAudioKindDefault;
    c->detail = 0;
    // This replaces the whole flag word instead of adding to it; program_bound then adds the bound
    // flag.
    c->flags = 1;
  }
  return program_bound(c);
}

// Like Hwl_AudioContainerBindEx, but the source's own handle is asked for its name or format, and
// the answer is kept in detail. A failing query is returned before the container changes.
int Hwl_AudioContainerBindEx1(HWL_HANDLE handle, uint32_t flags, uint32_t, uint32_t port, HWL_HANDLE source) {
  HwlAudioContainer* c = container_of(handle);
  if (!container_ok(c)) return HWL_ERROR_INVALID_HANDLE;
  const bool needs_source = flags & (kAudioKindI2si | kAudioKindHdmi | kAudioKindAadc);
  if (needs_source && !source) return HWL_ERROR_INVALID_HANDLE;
  if (flags & kAudioKindI2si) {
    uint32_t name = 0;
    if (int r = I2SI_GetInstanceName(source, &name); r != 0) return r;
    // Two separate answers: a name other than 1 is invalid, while a name that differs from the
    // container's number is not supported.
    if (name != 1) return HWL_ERROR_INVALID_NAME;
    if (name != c->number) return HWL_ERROR_NOT_SUPPORTED;
    c->mode = port ? 5 : 3;
    c->kind = kAudioKindI2si;
    c->detail = name;
  } else if (flags & kAudioKindHdmi) {
    uint32_t format = 0;
    if (int r = Hdmi_GetAudioFormat(source, &format); r != 0) return r;
    if (c->number != 1 || port != 1) return HWL_ERROR_NOT_SUPPORTED;
    c->detail = format;
    c->mode = 5;
    c->kind = kAudioKindHdmi;
  } else if (flags & kAudioKindAadc) {
    uint32_t name = 0;
    if (int r = Aadc_GetInstanceName(source, &name); r != 0) return r;
    if (c->number != 1 || (name != 1 && name != 2) || port != 0) return HWL_ERROR_NOT_SUPPORTED;
    // Converter 1 uses mode 1, converter 2 mode 3. In mode 3 FwPll_SetAudioClocks runs PLL 3 at f
    // x oversampling, and the bind puts off programming until a rate is known.
    c->mode = name == 1 ? 1 : 3;
    c->kind = kAudioKindAadc;
    c->detail = name;
  } else {
    if (flags != 0 && !(flags & kAudioKindDefault)) return HWL_ERROR_BAD_ARGUMENT;
    c->mode = c->number == 1 ? 1 : 2;
    c->kind = kAudioKindDefault;
    c->detail = 0;
    c->flags = 1;
  }
  return program_bound(c);
}

int Hwl_AudioContainerSetFs(HWL_HANDLE handle, uint32_t hz, uint32_t value) {
  if (!handle) return HWL_ERROR_INVALID_HANDLE;
  return Hwl_AudioContainerSetFsEx(handle, hz, value);
}

int Hwl_AudioContainerSetFsEx(HWL_HANDLE handle, uint32_t hz, uint32_t value) {
  HwlAudioContainer* c = container_of(handle);
  if (!container_ok(c)) return HWL_ERROR_INVALID_HANDLE;
  // Stored before the rate is checked, so it stays even when the call then fails with a bad rate.
  c->fs_value = value;
  const int32_t code = FwAudio_FsCode(hz);
  // Only the exact rates of kFsTable pass; there is no rounding to the nearest one.
  if (hz == 0 || code < 0) return HWL_ERROR_BAD_PARAMETER;
  c->fs_code = static_cast<uint32_t>(code);
  // The flag is only ever added here; setting an unknown rate later does not take it away.
  if (c->fs_code != kHwlAudioFsUnknown) c->flags |= kAudioContainerFsKnown;
  int r = 0;
  const bool both =
      (c->flags & (kAudioContainerBound | kAudioContainerFsKnown)) == (kAudioContainerBound | kAudioContainerFsKnown);
  // Modes 1 and 2 are programmed without waiting for a bind. In the other modes an unbound
  // container just keeps the rate, and program_bound uses it later.
  if (both || c->mode == 1 || c->mode == 2) {
    const HwlAudioClockState state = clock_state_of(c);
    r = FwPll_SetAudioClocks(c->owner, &state, c->oversampling);
    if (r == 0) {
      Hwl_DebugPrint(kModule, 6, "Hwl_AudioContainerSetFs(): FwPll_SetAudioClocks() was successful\r\n");
    } else {
      Hwl_DebugPrint(kModule, 3, "Hwl_AudioContainerSetFs(): FwPll_SetAudioClocks() failed\r\n");
    }
  }
  // r is also 0 when programming was put off, so the outputs learn the rate even before a bind.
  // After a PLL failure they are not told, though the container keeps the new code.
  if (c->fs_code != kHwlAudioFsUnknown && r == 0) {
    // The outputs take codes of their own: 32000 is 4, 44100 is 5, 48000 is 6 and any other rate
    // is 7.
    const uint32_t out_code = hz == 44100 ? 5 : (hz == 32000 ? 4 : (hz == 48000 ? 6 : 7));
    // The answers of the three outputs are not looked at, so they cannot change the result of this
    // call.
    for (uint32_t output = 1; output <= 3; ++output) I2SO_SetSamplingFreq(c->owner, output, out_code);
  }
  return r;
}

// ---- The clock set-up ----

int FwPll_SetAudioClocks(HwlProcessContext* context, const HwlAudioClockState* state, uint32_t oversampling) {
  if (!context_ok(context) || !state) return HWL_ERROR_INVALID_HANDLE;
  HwlAudioClockState s = *state;
  // An unknown rate passes only in modes 1 and 2, because only there may the rate be read from the
  // incoming stream instead.
  if (s.mode < 1 || s.mode > 6 || s.code > 31 || (s.code == kHwlAudioFsUnknown && s.mode != 1 && s.mode != 2) ||
      (oversampling != 256 && oversampling != 384)) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  // After this check only modes 1, 3 and 5 remain, which the choice of PLL mode and flags below
  // relies on.
  if ((s.kind == kAudioKindI2si && s.detail == 2) || s.mode == 2 || s.mode == 4 || s.mode == 6) {
    return HWL_ERROR_NOT_SUPPORTED;
  }
  const uint32_t chip = chip_of(context);
  // Mode 5 locks PLL 3 to the source's clock (PLL mode 1). Modes 1 and 3 start from the crystal,
  // and mode 3 adds the slave flag.
  const uint32_t pll_mode = s.mode == 5 ? 1 : 0;
  const uint32_t flags = s.mode == 3 ? kPllFlagSlave : 0;
  uint32_t code = s.code;
  // Takes the rate code from the low five bits of the stream information. If that is unknown too,
  // the PLLs are left alone, but the state below is still recorded.
  if (code == kHwlAudioFsUnknown) code = rd(chip, kAfoStreamInfoReg) & 0x1Fu;
  if (code != kHwlAudioFsUnknown) {
    if (int r = program_audio_plls(chip, FwAudio_FsRate(code), oversampling, pll_mode, flags, s.kind); r != 0) return r;
  }
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  // Recorded only after the PLLs succeeded, so a failure leaves the former state. The requested
  // code is kept: an unknown one stays unknown even if the stream supplied a rate.
  sh->clock = s;
  sh->oversampling = oversampling;
  if (s.code == kHwlAudioFsUnknown) {
    Ar_SetAudioPllSource(context, 0, 0);
  } else {
    Ar_SetAudioPllSource(context, 0, 1);
    put_field(chip, kAfoFsControlReg, 12, 5, s.code);
  }
  Hwl_DebugPrint(kModule, 5, "New primary audio channel, PLL mode=%d, OverSF=%d FS=%d\r\n", static_cast<int>(pll_mode),
                 static_cast<int>(oversampling), static_cast<int>(FwAudio_FsRate(code)));
  return HWL_OK;
}

int FwPll_SetDefaultAudioClocks(HwlProcessContext* context) {
  if (!context_ok(context)) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = chip_of(context);
  const int c = static_cast<int>(chip);
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  // Mode 1 with rate code 1, which is 48000 Hz, matching the rate programmed below. Unlike in
  // FwPll_SetAudioClocks, the state is recorded before the PLLs are set.
  sh->clock = {1, 1, 0, 0, kAudioKindDefault, 0};
  sh->oversampling = 256;
  put_field(chip, kAfoClockConfigReg, 28, 4, 0);
  set_bits(chip, kAfoSelectReg, 1u << 30);
  VyrCore_WritePllReg(c, 1, 3);
  VyrCore_WritePllReg(c, 52, 0);
  VyrCore_WritePllReg(c, 44, 0x00198008);
  clear_bits(chip, kAfoClockConfigReg, 1u << 18);
  // The answer is held until the end, so the register writes and the pin selection below happen
  // even when a PLL fails.
  const int r = program_audio_plls(chip, 48000, 256, 0, 0, kAudioKindDefault);
  // Sets the whole 5-bit field at bit 12 to 31, the same field into which FwPll_SetAudioClocks
  // writes a known rate code.
  set_bits(chip, kAfoFsControlReg, 0x1F000);
  set_bits(chip, 0x25C4, 0x10000000);
  wr(chip, 0x0B98, (rd(chip, 0x0B98) & ~0x8u) | 0x70u);
  VyrCore_PinSelect(c, 1);
  return r;
}

// ---- The A2D owners ----

int Fw_SetA2DOwner(HwlProcessContext* context, uint32_t owner, uint32_t a2d, uint32_t acquire) {
  if (!context_ok(context)) {
    Hwl_DebugPrint(kModule, 3, "Fw_SetA2DOwner(): Invalid pHwl\r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (owner != HWL_AADC && owner != HWL_AVDC && owner != HWL_FE) {
    Hwl_DebugPrint(kModule, 3, "Fw_SetA2DOwner(): Invalid Owner= %d\r\n", static_cast<int>(owner));
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (a2d > 3) {
    Hwl_DebugPrint(kModule, 3, "Fw_SetA2DOwner(): Invalid A2dName= %d\r\n", static_cast<int>(a2d));
    return HWL_ERROR_INVALID_NAME;
  }
  static constexpr uint32_t kControl[4] = {0xB9C, 0xBA4, 0xBAC, 0xBB4};
  uint32_t* owners = FwAudio_A2dOwners(context->frame);
  const uint32_t chip = chip_of(context);
  if (acquire) {
    // Taking a converter again as its present owner succeeds. Nothing is counted, so a single
    // release frees it however often it was taken.
    if (owners[a2d] != 0 && owners[a2d] != owner) {
      Hwl_DebugPrint(kModule, 6, "Fw_SetA2DOwner(): A2D Busy \r\n");
      return HWL_ERROR_BUSY;
    }
    owners[a2d] = owner;
    set_bits(chip, kControl[a2d], 7u << 8);
    return HWL_OK;
  }
  if (owners[a2d] != owner) {
    Hwl_DebugPrint(kModule, 6, "Fw_SetA2DOwner(): Invalid ADC owner to free it \r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  owners[a2d] = 0;
  // Acquiring sets bits 8 to 10, but releasing clears bit 8 alone. The register of A2D 0 is not
  // changed on release.
  if (a2d >= 1) clear_bits(chip, kControl[a2d], 1u << 8);
  return HWL_OK;
}

// ---- The FIFOs ----

int FwAfo_IntoFifo(HwlProcessContext* context) {
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(context);
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    sh->owners[t] = {};
    sh->reservations[t] = {};
    sh->selectors[t] = kAfoNoSelector;
    // Kind 0 marks the interrupt as free; FwAfo_AcquireFifoInt tests that word alone.
    sh->int_owners[t] = {0, 0xFFFFFFFF};
    // Each FIFO gets 64 consecutive entries. For t = 1 the window is 64 to 127, and the low 18
    // bits become 0x2407F.
    const uint32_t start = 64 * t, end = 64 * t + 63;
    const uint32_t reg = kAfoWindowReg + 4 * t;
    wr(chip, reg, (rd(chip, reg) & ~0x3FFFFu) | 2u << 16 | start << 8 | end);
  }
  clear_bits(chip, 0x0242C, 0xFFu << 18);
  int r = 0;
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    // A failed flush does not stop the loop, so the remaining FIFOs are flushed too; the failure
    // shows in the result.
    if (flush_fifo(chip, sh, t) != 0 && r == 0) r = 1;
  }
  return r;
}

// Finds the FIFO in two steps: map_path turns the path into the pair that feeds it under the
// present routing, then the owner table is searched for that pair. The answer can therefore change
// when the routing does. On failure, index holds kAfoNoFifo.
int FwAfo_GetFifoIndex(HwlProcessContext* context, FwAfoPair path, uint32_t* index) {
  if (!index) return HWL_ERROR_NULL_POINTER;
  *index = kAfoNoFifo;
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  const FwAudioShared* sh = FwAudio_Shared(context->frame);
  FwAfoPair mapped;
  if (int r = map_path(chip_of(context), sh, path, &mapped); r != 0) return r;
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    if (pair_eq(sh->owners[t], mapped)) {
      *index = t;
      return HWL_OK;
    }
  }
  return HWL_ERROR_NOT_POSSIBLE;
}

// Gives the pair its fixed FIFO from fifo_of, moving a stopped kind-5 owner aside when needed. The
// failure answers come before the first change, so a refused call alters neither owners nor
// registers.
int Acquire_Fifo(HwlProcessContext* context, FwAfoPair pair) {
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  uint32_t fifo, selector;
  if (!fifo_of(pair, &fifo, &selector)) return HWL_ERROR_BAD_ARGUMENT;
  const uint32_t chip = chip_of(context);
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  const FwAfoPair holder = sh->owners[fifo];
  if (owned(holder) && !pair_eq(holder, pair)) {
    // Only a kind-5 owner whose FIFO is stopped may be moved; any other holder keeps its place and
    // the caller gets busy.
    if (holder.kind != 5 || fifo_running(chip, fifo)) return HWL_ERROR_BUSY;
    // The kind-5 owner moves to the first free FIFO of B, C and H.
    uint32_t to = kAfoNoFifo;
    for (uint32_t t : {1u, 2u, 3u}) {
      if (t != fifo && !owned(sh->owners[t])) {
        to = t;
        break;
      }
    }
    if (to == kAfoNoFifo) return HWL_ERROR_BUSY;
    sh->owners[to] = holder;
    // The selector moves along with its owner. With {5, 1} on B, a request for {7, 2} puts {5, 1}
    // on C with selector 1 and {7, 2} on B with selector 2, and A gets 0.
    sh->selectors[to] = sh->selectors[fifo];
  }
  sh->owners[fifo] = pair;
  sh->selectors[fifo] = selector;
  // Must run after owners and selectors are updated, since it works out the defaults of the free
  // FIFOs from both.
  apply_selectors(chip, sh);
  clear_bits(chip, 0x026D4, 3u << 30);
  clear_bits(chip, 0x0276C, 1u << 26);
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    if (sh->owners[t].kind != 5) continue;
    // Tells the hardware where the kind-5 stream now sits: bit 31 for FIFO C, bit 30 for B, and
    // bit 30 plus bit 26 of 0x276C for H. All three were cleared above, so no former place
    // lingers.
    set_bits(chip, 0x026D4, t == 2 ? 1u << 31 : 1u << 30);
    if (t == 3) set_bits(chip, 0x0276C, 1u << 26);
    break;
  }
  return HWL_OK;
}

int Release_Fifo(HwlProcessContext* context, FwAfoPair pair) {
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    // Without the test for kind 0, an empty pair would match the first free FIFO and the release
    // would appear to succeed. Selectors and registers are left for the next Acquire_Fifo to
    // update.
    if (owned(pair) && pair_eq(sh->owners[t], pair)) {
      sh->owners[t] = {};
      return HWL_OK;
    }
  }
  return HWL_ERROR_BAD_PARAMETER;
}

// Types 0 to 3 are the output FIFOs, 5 and 6 the input FIFOs; 4 is refused like anything above 6.
// Needs no context, just chip 0.
int FwAfo_GetStatus(uint32_t chip, uint32_t type, uint32_t* state) {
  if (chip != 0 || !state) return HWL_ERROR_BAD_PARAMETER;
  if (type <= 3) {
    *state = fifo_running(chip, type) ? 1 : 0;
  } else if (type == 5) {
    *state = (rd(chip, kAfoEnableReg) & 0x1Fu) ? 1 : 0;
  } else if (type == 6) {
    *state = (rd(chip, kAfoFlushReg) >> 20) & 1u;
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  return HWL_OK;
}

int FwAfo_Fifo_StartStream(HwlProcessContext* context, uint32_t a, uint32_t b, uint32_t type) {
  if (!context) return HWL_ERROR_INVALID_HANDLE;
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(context);
  Hwl_DebugPrint(kModule, 5, "FwAfo_Fifo_StartStream called for FIFO %d\n", static_cast<int>(type));
  if (type <= 3) {
    set_bits(chip, kAfoEnableReg, 1u << (27 + type));
  } else if (type == 5) {
    // The setting from b is written first, so it is in place when the next write sets `a` together
    // with the run bit 13 and the on bit 31.
    wr(chip, 0x02410, (rd(chip, 0x02410) & ~(7u << 29)) | (b & 1u) << 31);
    wr(chip, kAfoEnableReg, (rd(chip, kAfoEnableReg) & ~(7u << 13 | 1u << 31)) | a << 14 | 1u << 13 | 1u << 31);
  } else if (type == 6) {
    wr(chip, kAfoFlushReg, (rd(chip, kAfoFlushReg) & ~(7u << 15)) | (b & 7u) << 16);
    wr(chip, kAfoFlushReg, (rd(chip, kAfoFlushReg) & ~(15u << 18)) | (a & 3u) << 18 | 1u << 20 | 1u << 21);
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  return HWL_OK;
}

// Output FIFOs are either switched off at once or, with flush 1, emptied through flush_fifo. Input
// FIFOs ignore the flush argument and are always drained and reset, which can block for up to
// about a second.
int FwAfo_Fifo_StopStream(HwlProcessContext* context, uint32_t type, uint32_t flush) {
  if (!context) return HWL_ERROR_INVALID_HANDLE;
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(context);
  Hwl_DebugPrint(kModule, 5, "FwAfo_Fifo_StopStream called for FIFO %d\n", static_cast<int>(type));
  if (type <= 3) {
    if (flush != 1) {
      clear_bits(chip, kAfoEnableReg, 1u << (27 + type));
      return HWL_OK;
    }
    const int r = flush_fifo(chip, FwAudio_Shared(context->frame), type);
    if (r != 0) Hwl_DebugPrint(kModule, 3, "FIFO reset failed, ERROR! %d\n", r);
    return r;
  }
  if (type != 5 && type != 6) return HWL_ERROR_BAD_PARAMETER;
  const bool first = type == 5;
  // For both inputs the run bit and the on bit are the pair that FwAfo_Fifo_StartStream sets: 13
  // and 31 for type 5, 21 and 20 for type 6.
  const uint32_t run_reg = first ? kAfoEnableReg : kAfoFlushReg, run_bit = first ? 1u << 13 : 1u << 21;
  const uint32_t drained_reg = first ? kAfoStatusReg : kAfoFlushReg, drained_bit = first ? 1u << 22 : 1u << 14;
  const uint32_t on_bit = first ? 1u << 31 : 1u << 20;
  const uint32_t reset_reg = first ? 0x02484u : 0x025E8u, reset_bit = first ? 1u << 14 : 1u << 4;
  const int input = first ? 1 : 2;
  // Only the run bit drops at first. The on bit stays up during the wait so that the FIFO can
  // still drain.
  clear_bits(chip, run_reg, run_bit);
  const bool drained = wait_ms(1000, [&] { return (rd(chip, drained_reg) & drained_bit) != 0; });
  if (drained) {
    Hwl_DebugPrint(kModule, 5, "Successfully drained input audio FIFO %d\n", input);
  } else {
    Hwl_DebugPrint(kModule, 5, "Unsuccesssfully drained input audio FIFO %d\n", input);
  }
  // Switch-off and reset pulse follow a timeout as well; the caller then gets HWL_ERROR_TIMEOUT
  // from a FIFO that is nevertheless stopped.
  clear_bits(chip, run_reg, on_bit);
  set_bits(chip, reset_reg, reset_bit);
  clear_bits(chip, reset_reg, reset_bit);
  return drained ? HWL_OK : HWL_ERROR_TIMEOUT;
}

// A free FIFO is not an error: the call succeeds and hands back a pair of kind 0.
int FwAfo_GetFifoOwner(HwlProcessContext* context, uint32_t index, FwAfoPair* owner) {
  if (!owner) return HWL_ERROR_NULL_POINTER;
  if (!fifo_context_ok(context) || index >= kAfoFifos) return HWL_ERROR_BAD_PARAMETER;
  *owner = FwAudio_Shared(context->frame)->owners[index];
  return HWL_OK;
}

int FwAfo_ReserveFifo(HwlProcessContext* context, FwAfoPair pair, uint32_t* index) {
  if (!index) return HWL_ERROR_NULL_POINTER;
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  if (pair.kind != 12 && pair.kind != 16) return HWL_ERROR_BAD_ARGUMENT;
  uint32_t t = kAfoNoFifo;
  // The answer is not needed: on any failure t is still kAfoNoFifo, and the range test below turns
  // that into not possible.
  FwAfo_GetFifoIndex(context, pair, &t);
  if (t >= kAfoFifos) {
    *index = kAfoNoFifo;
    return HWL_ERROR_NOT_POSSIBLE;
  }
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  // Reserving again with the same pair succeeds; only a different pair is refused.
  if (owned(sh->reservations[t]) && !pair_eq(sh->reservations[t], pair)) {
    *index = kAfoNoFifo;
    return HWL_ERROR_ALREADY_OWNED;
  }
  sh->reservations[t] = pair;
  *index = t;
  return HWL_OK;
}

int FwAfo_UnreserveFifo(HwlProcessContext* context, FwAfoPair pair, uint32_t index) {
  if (!fifo_context_ok(context) || index >= kAfoFifos) return HWL_ERROR_BAD_PARAMETER;
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  // The pair must be the one that made the reservation, so one user cannot drop another's.
  if (!pair_eq(sh->reservations[index], pair)) return HWL_ERROR_BAD_PARAMETER;
  sh->reservations[index] = {};
  return HWL_OK;
}

int FwAfo_SetInputSelect(HwlProcessContext* context, uint32_t, uint32_t flags, uint32_t on) {
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(context);
  if (on) {
    if (flags & 1u) put_field(chip, 0x02484, 7, 3, 0x280u >> 7);
    // Flag 1 writes 5 into the field and flag 2 writes 3. With both set, the second write replaces
    // the first and the field ends as 3.
    if (flags & 2u) put_field(chip, 0x02484, 7, 3, 0x180u >> 7);
  } else {
    put_field(chip, 0x02484, 7, 3, 0);
    clear_bits(chip, 0x02408, 1u << 18);
  }
  // The kernel is told after the registers are set, and its answer is the result; a failed send
  // does not restore the registers.
  return FwHki_Send(context, on ? 0x00A00260u : 0x00A00280u, nullptr);
}

int FwAfo_AcquireFifoInt(HwlProcessContext* context, FwAfoPair pair, uint32_t* index) {
  if (pair.kind != 12 && pair.kind != 16) return HWL_ERROR_BAD_ARGUMENT;
  if (!index) return HWL_ERROR_NULL_POINTER;
  uint32_t t = kAfoNoFifo;
  if (int r = FwAfo_GetFifoIndex(context, pair, &t); r != 0) return r;
  if (t >= kAfoFifos) return HWL_ERROR_NOT_POSSIBLE;
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  // Unlike FwAfo_ReserveFifo, this refuses any second request, even from the pair that already
  // holds the interrupt.
  if (sh->int_owners[t].kind != 0) {
    *index = kAfoNoFifo;
    return HWL_ERROR_ALREADY_OWNED;
  }
  sh->int_owners[t] = pair;
  *index = t;
  return HWL_OK;
}

int FwAfo_ReleaseFifoInt(HwlProcessContext* context, FwAfoPair pair, uint32_t index) {
  if (pair.kind != 12 && pair.kind != 16) return HWL_ERROR_BAD_ARGUMENT;
  // An index outside the table means that nothing is held, so the release succeeds without looking
  // at the context.
  if (index >= kAfoFifos) return HWL_OK;
  if (!fifo_context_ok(context)) return HWL_ERROR_BAD_PARAMETER;
  FwAudioShared* sh = FwAudio_Shared(context->frame);
  if (!pair_eq(sh->int_owners[index], pair)) return HWL_ERROR_BAD_PARAMETER;
  sh->int_owners[index] = {0, 0xFFFFFFFF};
  return HWL_OK;
}
