/*
 * Keeps twelve 27 MHz counters and two sets of latched index entries behind the registers of the
 * transport-stream processor. No counter is ticked: each is an origin in time, a tick value there
 * and a rate, and its value is worked out when asked for. Whatever alters a rate (PLL, increment,
 * configuration, XCLK) goes through retime(), which moves the origins to the present. Arriving
 * PCRs are captured per configuration with a snapshot of its counter, and may load that counter.
 * install() sets the state and hooks the register handlers, so it comes before the other calls.
 */
#include "platform/chip/models/transport/tps_model.h"

#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"

namespace chip::tps {
namespace {

// Indexed by the unit a configuration selects, not by the input: unit 2 raises 0x80000.
constexpr uint32_t kPcrReceived[4] = {0x8000, 0x20000, 0x80000, 0x200000};
constexpr uint32_t kForceLoadBits = 0x3C00;  // bits 10-13, one per unit
constexpr uint32_t kAudioLoad = 1u << 10;
constexpr uint32_t kPvrControl = 0x7A5C;
constexpr uint32_t kPvrStatus = 0x7A64;
constexpr uint32_t kPvrValues[3] = {0x7A68, 0x7A6C, 0x7A70};
// Indexed by entry number; entries 0-7 take bits 1-8 in a row, but entry 8 is bit 14.
constexpr uint32_t kEntryBits[9] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x4000};
constexpr uint32_t kPvrBit[2] = {0x40000000u, 0x80000000u};

// A counter runs from (origin_ns, origin_ticks) at its rate: the PLL's,
// times its increment over the nominal one, 0 while it is stopped.
struct Counter {
  // The origin pair moves together: changing one without the other makes the count jump.
  uint64_t origin_ns;
  double origin_ticks;
  uint64_t pcr;  // the last PCR captured for it
  double hz;
};
// 0-3 are the units of configuration 0, 4-7 those of configuration 1, 8 and 9 the single counters
// of configurations 2 and 3, and 10 and 11 the audio STCs.
Counter g_counters[kCounters];
double g_hz = 27000000.0;
double g_xclk_hz = 202500000.0;
// The counter whose captured PCR each audio STC loads from.
int g_audio_source[2] = {0, 0};
// A PCR routing register's group newly enabled (or moved to another slot):
// its counter loads from the next PCR of that input.
uint8_t g_load_pending[kInputs][4];
constexpr uint32_t kPcrRoutingRegs[kInputs] = {0x70A8, 0x70AC, 0x70B0, 0x70B4};
// Indexed by configuration, whereas the routing registers above are indexed by input; bits 0-1 of
// a configuration say which input it follows.
constexpr uint32_t kIncrementRegs[kInputs] = {0x70D8, 0x70DC, 0x70E0, 0x70E4};
constexpr uint32_t kFixedIncrement = 0x90A;  // clock sources 2 and 3

struct PvrEntry {
  uint32_t latched;
  uint32_t values[3];  // 0x7A68, 0x7A6C, 0x7A70
};
PvrEntry g_pvr[2][9];
uint32_t g_pvr_pending = 0;   // PVR bits of 0x7A64
int g_pvr_input[2] = {0, 0};  // the input each PVR interrupts on

constexpr uint64_t kWrap = (uint64_t{1} << 33) * 300;  // the 33-bit base in 27 MHz ticks

// Also before the origin (a PCR's moment can precede the last retime).
double value_at(const Counter& c, uint64_t now_ns) {
  // The unsigned difference wraps for an earlier moment and the signed cast makes it negative
  // again: 1000 ns before the origin at 27 MHz gives the origin less 27 ticks.
  return c.origin_ticks + static_cast<double>(static_cast<int64_t>(now_ns - c.origin_ns)) * c.hz / 1e9;
}

// The configuration (0-3) a counter belongs to, -1 for the audio STCs.
int config_of(int counter) {
  if (counter < 4) return 0;
  if (counter < 8) return 1;
  if (counter < 10) return counter - 6;
  return -1;
}

// A counter's rate from its configuration: stopped (bit 14) it stands;
// with clock source 6 (XCLK) it advances by its increment over the nominal
// one for the XCLK, with sources 2 and 3 by its increment over 0x90A.
double rate_of(int counter) {
  const int config = config_of(counter);
  if (config < 0) {
    const uint32_t v = chip::reg_peek(kAudioStcConfig[counter - 10]);
    // The audio STCs have their stop bit at 15, not 14, and no increment: they run at the PLL's
    // rate or stand.
    return (v >> 15) & 1u ? 0.0 : g_hz;
  }
  const uint32_t v = chip::reg_peek(kPcrConfig[config]);
  if ((v >> 14) & 1u) return 0.0;
  const uint32_t source = (v >> 2) & 7u;
  const uint32_t increment = chip::reg_peek(kIncrementRegs[config]);
  // An increment of 0 counts as not set; used as a factor it would stop the counter.
  if (increment == 0) return g_hz;
  if (source == 6) {
    // The cast drops the fraction, as an integer register must: for 202.5 MHz the quotient is
    // 8947848.53, so an increment of 8947848 gives exactly g_hz.
    const double nominal = static_cast<double>(static_cast<uint32_t>(27000000.0 / g_xclk_hz * 67108864.0));
    return nominal > 0 ? g_hz * increment / nominal : g_hz;
  }
  if (source == 2 || source == 3) return g_hz * increment / kFixedIncrement;
  return g_hz;
}

// Something a counter's rate depends on changed: each goes on from where
// it is at its new rate.
void retime() {
  // One moment serves all counters, so their distances from each other survive the change.
  const uint64_t now = pc::now_ns();
  for (int c = 0; c < kCounters; ++c) {
    Counter& k = g_counters[c];
    // The time gone by is valued with the stored rate before that is replaced, so a new rate never
    // reaches back, even when the registers have already changed.
    k.origin_ticks = value_at(k, now);
    k.origin_ns = now;
    k.hz = rate_of(c);
  }
}

uint64_t value_of(int counter, uint64_t at_ns) {
  const double v = value_at(g_counters[counter], at_ns);
  // Brings a value on either side of zero into 0 to kWrap - 1: -1 becomes kWrap - 1. The outer
  // remainder turns kWrap itself, the result for 0 and for whole negative wraps, into 0.
  return v > 0 ? static_cast<uint64_t>(v) % kWrap : (kWrap - static_cast<uint64_t>(-v) % kWrap) % kWrap;
}
uint64_t now_of(int counter) { return value_of(counter, pc::now_ns()); }

void set_at(int counter, uint64_t ticks, uint64_t at_ns) {
  g_counters[counter].origin_ns = at_ns;
  g_counters[counter].origin_ticks = static_cast<double>(ticks % kWrap);
}
void set_now(int counter, uint64_t ticks) { set_at(counter, ticks, pc::now_ns()); }

// A PLL register changed: the counters go on from where they are at the new rate.
void rate_changed() {
  const double hz = chip::pll::pll3_hz();
  if (hz == g_hz) return;
  retime();
  g_hz = hz;
  retime();
}

void increment_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  retime();
  *stored = chip::merge(*stored, value, mask);
  chip::poke(phys, *stored);  // the rates read the register as written
  retime();
}

void routing_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t off = phys - chip::kRegWindowPhys;
  const uint32_t before = *stored;
  *stored = chip::merge(*stored, value, mask);
  for (int input = 0; input < kInputs; ++input) {
    if (kPcrRoutingRegs[input] != off) continue;
    for (int g = 0; g < 4; ++g) {
      const uint32_t was = (before >> (8 * g)) & 0xFFu, now = (*stored >> (8 * g)) & 0xFFu;
      // Arms only when the byte changes and its bit 7 is set: 0x00 to 0x81 arms, writing 0x81
      // again does not. Clearing bit 7 leaves a load already armed in place.
      if ((now & 0x80u) && was != now) g_load_pending[input][g] = 1;
    }
  }
}

// Finds the counter whose value register lies at this offset; `which` is 0 for the base half and 1
// for the extension, and stays untouched when the answer is -1.
int counter_of_reg(uint32_t off, int* which) {
  for (int c = 0; c < kCounters; ++c) {
    const CounterRegs r = counter_regs(c);
    if (off == r.stc) {
      *which = 0;
      return c;
    }
    if (off == r.stc_ext) {
      *which = 1;
      return c;
    }
  }
  return -1;
}

uint32_t stc_read(void*, uint32_t phys, uint32_t*) {
  int which = 0;
  const int c = counter_of_reg(phys - chip::kRegWindowPhys, &which);
  const uint64_t t = now_of(c);
  return which ? ext_reg_of(t) : base_reg_of(t);
}

void stc_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  int which = 0;
  const int c = counter_of_reg(phys - chip::kRegWindowPhys, &which);
  const uint64_t t = now_of(c);
  // A masked write is merged with the running value, not with `stored`, which may be long out of
  // date.
  const uint32_t v = chip::merge(which ? ext_reg_of(t) : base_reg_of(t), value, mask);
  // The half that is not written keeps its value of this moment, so writing one half does not
  // disturb the other.
  set_now(c, which ? ticks_of(base_reg_of(t), v) : ticks_of(v, ext_reg_of(t)));
  *stored = v;
}

// The counter of a configuration's unit (configurations 3 and 4 have one).
int config_counter(int config, int unit) {
  // `unit` matters for configurations 0 and 1 only: configuration 1 with unit 2 is counter 6,
  // while configuration 3 is counter 9 for any unit.
  if (config == 0) return unit;
  if (config == 1) return 4 + unit;
  return 8 + (config - 2);
}

// The captured PCR becomes the count as of now; the time since its arrival is not added. Before
// the first PCR this loads 0.
void load_from_pcr(int counter) { set_now(counter, g_counters[counter].pcr); }

void config_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t off = phys - chip::kRegWindowPhys;
  uint32_t v = chip::merge(*stored, value, mask);
  for (int config = 0; config < kInputs; ++config) {
    if (kPcrConfig[config] != off) continue;
    for (int u = 0; u < 4; ++u) {
      if (!(v & (0x400u << u))) continue;
      // Configurations 2 and 3 answer only to bit 10; their other load bits do nothing, yet all
      // four are cleared from the stored value, so a load happens once per write.
      if (config < 2 || u == 0) load_from_pcr(config_counter(config, u));
    }
  }
  retime();
  *stored = v & ~kForceLoadBits;
  chip::poke(phys, *stored);  // the rates read the register as written
  retime();
}

void audio_config_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t off = phys - chip::kRegWindowPhys;
  uint32_t v = chip::merge(*stored, value, mask);
  const int audio = off == kAudioStcConfig[0] ? 0 : 1;
  // Loads from the source counter's PCR, since pcr_arrives() captures none for the audio STCs
  // themselves.
  if (v & kAudioLoad) set_now(10 + audio, g_counters[g_audio_source[audio]].pcr);
  retime();
  *stored = v & ~kAudioLoad;
  chip::poke(phys, *stored);
  retime();
}

void w1c(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) { *stored &= ~(value & mask); }

int selected_pvr() { return (chip::reg_peek(kPvrControl) >> 2) & 1; }
int selected_entry() { return static_cast<int>((chip::reg_peek(kPvrControl) >> 3) & 0xF); }

uint32_t pvr_status_read(void*, uint32_t, uint32_t*) {
  const int p = selected_pvr();
  // Both PVRs' pending bits show whichever is selected; the entry bits are those of the selected
  // PVR alone.
  uint32_t v = g_pvr_pending;
  for (int e = 0; e < 9; ++e) {
    if (g_pvr[p][e].latched) v |= kEntryBits[e];
  }
  const int e = selected_entry();
  // The selector has four bits but there are nine entries, so 9-15 must not index the array.
  if (e < 9 && g_pvr[p][e].latched) v |= 1u;
  return v;
}

void pvr_status_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  value &= mask;
  for (int p = 0; p < 2; ++p) {
    // Only the two PVR bits acknowledge: writing one drops all nine entries of that PVR, and entry
    // bits written are ignored.
    if (!(value & kPvrBit[p])) continue;
    g_pvr_pending &= ~kPvrBit[p];
    for (PvrEntry& e : g_pvr[p]) e = {};
  }
  // A PVR still pending keeps its input's interrupt up.
  for (int p = 0; p < 2; ++p) {
    // Both PVRs may share an input's one status bit, so clearing that bit for one would otherwise
    // hide the other.
    if (g_pvr_pending & kPvrBit[p]) {
      chip::reg_poke(kInputStatus[g_pvr_input[p]], chip::reg_peek(kInputStatus[g_pvr_input[p]]) | 0x80000000u);
    }
  }
  *stored = 0;
}

uint32_t pvr_value_read(void*, uint32_t phys, uint32_t*) {
  const uint32_t off = phys - chip::kRegWindowPhys;
  const int e = selected_entry();
  if (e >= 9) return 0;
  for (int k = 0; k < 3; ++k) {
    if (kPvrValues[k] == off) return g_pvr[selected_pvr()][e].values[k];
  }
  return 0;
}

}  // namespace

// Unit 0 of each configuration sits in one run of registers and units 1-3 of configurations 0 and
// 1 in blocks of three: counter 6 has d = 4 and starts at 0x7204.
CounterRegs counter_regs(int c) {
  if (c == 0) return {0x7148, 0x7158, 0x7168, 0x7178, 0x7188, 0x7198};
  if (c >= 1 && c <= 3) {
    const uint32_t d = 4u * static_cast<uint32_t>(c - 1);
    return {0x71B8 + d, 0x71C4 + d, 0x71D0 + d, 0x71DC + d, 0x71E8 + d, 0x71F4 + d};
  }
  if (c == 4) return {0x714C, 0x715C, 0x716C, 0x717C, 0x718C, 0x719C};
  if (c >= 5 && c <= 7) {
    const uint32_t d = 4u * static_cast<uint32_t>(c - 5);
    return {0x7200 + d, 0x720C + d, 0x7218 + d, 0x7224 + d, 0x7230 + d, 0x723C + d};
  }
  if (c == 8) return {0x7150, 0x7160, 0x7170, 0x7180, 0x7190, 0x71A0};
  if (c == 9) return {0x7154, 0x7164, 0x7174, 0x7184, 0x7194, 0x71A4};
  if (c == 10) return {0x7128, 0x7130, 0x7138, 0x7140, 0, 0};
  if (c == 11) return {0x712C, 0x7134, 0x713C, 0x7144, 0, 0};
  return {};
}

// The 33-bit 90 kHz base does not fit one register, so its lowest bit goes to bit 0 of the
// extension and the remainder (0-299) to bits 7-15. 1000 ticks are base 3 and remainder 100:
// registers 1 and 0x3201, which ticks_of() turns back into 1000.
uint32_t base_reg_of(uint64_t t) { return static_cast<uint32_t>((t / 300) >> 1); }
uint32_t ext_reg_of(uint64_t t) { return static_cast<uint32_t>(((t / 300) & 1u) | ((t % 300) << 7)); }
uint64_t ticks_of(uint32_t base_reg, uint32_t ext_reg) {
  return (uint64_t{base_reg} << 1 | (ext_reg & 1u)) * 300 + ((ext_reg >> 7) & 0x1FFu);
}

void install() {
  g_hz = chip::pll::pll3_hz();
  g_xclk_hz = 202500000.0;
  const uint64_t now = pc::now_ns();
  // Every counter starts at 0 with the PLL's rate; its own configuration is first looked at by the
  // next retime().
  for (Counter& c : g_counters) c = {now, 0.0, 0, g_hz};
  for (auto& input : g_load_pending)
    for (uint8_t& g : input) g = 0;
  for (uint32_t reg : kPcrRoutingRegs) chip::set_behaviour(chip::kRegWindowPhys + reg, nullptr, routing_write, nullptr);
  for (uint32_t reg : kIncrementRegs)
    chip::set_behaviour(chip::kRegWindowPhys + reg, nullptr, increment_write, nullptr);
  g_audio_source[0] = g_audio_source[1] = 0;
  for (auto& p : g_pvr)
    for (PvrEntry& e : p) e = {};
  g_pvr_pending = 0;
  g_pvr_input[0] = g_pvr_input[1] = 0;
  for (int c = 0; c < kCounters; ++c) {
    const CounterRegs r = counter_regs(c);
    chip::set_behaviour(chip::kRegWindowPhys + r.stc, stc_read, stc_write, nullptr);
    chip::set_behaviour(chip::kRegWindowPhys + r.stc_ext, stc_read, stc_write, nullptr);
  }
  for (uint32_t reg : kPcrConfig) chip::set_behaviour(chip::kRegWindowPhys + reg, nullptr, config_write, nullptr);
  for (uint32_t reg : kAudioStcConfig) {
    chip::set_behaviour(chip::kRegWindowPhys + reg, nullptr, audio_config_write, nullptr);
  }
  for (uint32_t reg : kInputStatus) chip::set_behaviour(chip::kRegWindowPhys + reg, nullptr, w1c, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kStcErrExceeded, nullptr, w1c, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kPvrStatus, pvr_status_read, pvr_status_write, nullptr);
  for (uint32_t reg : kPvrValues) chip::set_behaviour(chip::kRegWindowPhys + reg, pvr_value_read, nullptr, nullptr);
  chip::pll::add_write_listener(rate_changed);
}

uint64_t stc_now(int counter) { return counter >= 0 && counter < kCounters ? now_of(counter) : 0; }

void set_stc(int counter, uint64_t ticks27) {
  if (counter >= 0 && counter < kCounters) set_now(counter, ticks27);
}

void set_xclk_hz(double hz) {
  // The rate divides by this frequency, so zero and negative values are ignored.
  if (hz <= 0) return;
  retime();
  g_xclk_hz = hz;
  retime();
}

void set_audio_source(int audio, int counter) {
  // Only counters 0-9 capture PCRs and can be a source. The audio STC does not move here; the
  // choice counts from its next load or the next PCR.
  if ((audio == 0 || audio == 1) && counter >= 0 && counter < 10) g_audio_source[audio] = counter;
}

void pcr_arrives(int input, uint64_t pcr27) {
  if (input < 0 || input >= kInputs) return;
  pcr27 %= kWrap;
  // Load and snapshot both use the packet's arrival time, so delay in handling it does not show up
  // as clock error.
  const uint64_t at = chip::tsp_packet::arrival_ns();
  uint32_t status = 0;
  for (int config = 0; config < kInputs; ++config) {
    const uint32_t v = chip::reg_peek(kPcrConfig[config]);
    // Several configurations may follow one input; each one that does captures the PCR.
    if (static_cast<int>(v & 3u) != input) continue;
    const int unit = static_cast<int>((v >> 8) & 3u);
    const int c = config_counter(config, unit);
    const CounterRegs r = counter_regs(c);
    if (g_load_pending[input][unit]) {
      g_load_pending[input][unit] = 0;
      // Comes before the snapshot below, which therefore equals the PCR, apart from rounding, when
      // a load took place.
      set_at(c, pcr27, at);
    }
    g_counters[c].pcr = pcr27;
    chip::reg_poke(r.pcr, base_reg_of(pcr27));
    chip::reg_poke(r.pcr_ext, ext_reg_of(pcr27));
    const uint64_t snap = value_of(c, at);
    chip::reg_poke(r.snap, base_reg_of(snap));
    chip::reg_poke(r.snap_ext, ext_reg_of(snap));
    for (int a = 0; a < 2; ++a) {
      if (g_audio_source[a] != c) continue;
      const CounterRegs ar = counter_regs(10 + a);
      const uint64_t asnap = value_of(10 + a, at);
      chip::reg_poke(ar.snap, base_reg_of(asnap));
      chip::reg_poke(ar.snap_ext, ext_reg_of(asnap));
    }
    status |= kPcrReceived[unit];
  }
  // Raised last, so that the PCR and snapshot registers are filled by the time the bits show.
  chip::reg_poke(kInputStatus[input], chip::reg_peek(kInputStatus[input]) | status);
}

void pvr_latch(int pvr, int entry, int input, uint32_t v68, uint32_t v6c, uint32_t v70) {
  if (pvr < 0 || pvr > 1 || entry < 0 || entry > 8 || input < 0 || input >= kInputs) return;
  // Latching an entry again replaces its values, and the PVR then interrupts on the input given
  // last.
  g_pvr[pvr][entry] = {1, {v68, v6c, v70}};
  g_pvr_pending |= kPvrBit[pvr];
  g_pvr_input[pvr] = input;
  chip::reg_poke(kInputStatus[input], chip::reg_peek(kInputStatus[input]) | 0x80000000u);
}

}  // namespace chip::tps
