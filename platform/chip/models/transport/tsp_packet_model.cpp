#include "platform/chip/models/transport/tsp_packet_model.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::tsp_packet {
namespace {

constexpr uint32_t kNoElement = 127;
constexpr uint32_t kSlotsPerPipe = kSlots / kPipes;  // a pipe's PID registers
constexpr uint32_t kI2sSecondarySlot = 29;           // the aux parser's output slot of a pipe
constexpr uint32_t kRunningByte = 10;
constexpr uint32_t kScrambledCount = 19;  // + pipe: low byte, then high byte

// Kernel-shared, like every global of the chip model: the contexts and the
// slots' state are the same for every process.
pthread_mutex_t g_mx;
uint32_t g_context[kSlots][8];
uint8_t g_held[kSlots];
uint8_t g_started[kSlots];  // a PES filter saw its first unit start
uint32_t g_taken[kSlots];
uint32_t g_dropped[kSlots];

// A player without a window looks again at least this often. One with a
// window sleeps until its next packet has waited the window: a moment a
// window and the gap to that packet ahead. Its longest sleep is two
// windows and this, so that a sleep ends there, not a window on and short
// of it with a second wake for the rest.
constexpr uint64_t kPlayerPeriodNs = 1000000;
constexpr uint64_t kDefaultWindow = UINT64_MAX;  // set_window's "as the clock plays": kWindowNs in real time, else 0
constexpr uint32_t kBlockPackets = 16;           // the packets whose filters run under one hold of the contexts' lock
constexpr uint32_t kPlayBlock = 64;              // the packets a player hands the engine at once
constexpr uint32_t kRunWrites = 256;  // the writes of a run of packets under one hold of the stream controller's lock
uint64_t g_window_ns = kDefaultWindow;
// The moment of the packet the engine delivers in this thread, while it
// does; thread-local, so never kernel-shared.
thread_local uint64_t t_arrival_ns = 0;
thread_local bool t_delivering = false;

// A player, in the process that started it.
struct Player {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsets;  // the packets after resyncing
  std::vector<double> pcr;        // each packet's place on the stream's clock (27 MHz)
  std::vector<uint64_t> after;    // each packet's moment after the first one's, in ns (by the stream's clock)
  uint64_t start_ns = 0;
  uint64_t window_ns = 0;         // a wake plays the packets that came due during this much time
  std::atomic<uint32_t> next{0};  // counts on across a broadcast's rounds
  int port = 0;
  RealtimeDriver driver;  // in real time: plays the packets as they come due, to the stream's end
  // A broadcast: the file again at its end, its time stamps and continuity
  // counters carried on by `period` (27 MHz ticks, a multiple of 300) and
  // each PID's `cc_step` a round; `pes` the PIDs whose every unit start is
  // a PES header.
  bool repeat = false;
  uint64_t period = 0;
  std::array<uint8_t, 8192> cc_step{};
  std::array<bool, 8192> pes{};
};
Player* g_player[2];
int g_listener_added = 0;
std::mutex* g_deliver;  // one packet at a time goes through the engine

uint32_t cntl3_of(int pipe) { return pipe == 0 ? 0x7088u : 0x7068u + 4u * static_cast<uint32_t>(pipe); }

// The register window as stored, looked up once for a packet (its words
// read as reg_peek reads them).
struct Registers {
  const volatile uint32_t* words =
      reinterpret_cast<const volatile uint32_t*>(chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize));
  uint32_t operator[](uint32_t off) const { return words ? words[off / 4] : chip::reg_peek(off); }
};

bool gate_open(const Registers& regs, int port, int pipe) {
  const uint32_t code = regs[cntl3_of(pipe)] & 0xFu;
  const bool named = port == kPortA ? (code == 1 || code == 2) : (code == 5 || code == 6);
  if (!named) return false;
  if (regs[0x7048u + 4u * static_cast<uint32_t>(pipe)] & 1u) return false;
  if (!((regs[kPipeRunning] >> pipe) & 1u)) return false;
  return chip::mce::running() && chip::mce::data_byte(kRunningByte) != 0;
}

uint32_t decode_slot(uint32_t a) { return (a >> 4) & 0x7Fu; }
uint32_t decode_index(uint32_t a) { return (a & 1u) | ((a >> 2) & 3u) << 1; }

uint32_t context_read(void*, uint32_t, uint32_t*) {
  const uint32_t a = chip::reg_peek(kContextAddress);
  hs::MutexGuard guard(&g_mx);
  return g_context[decode_slot(a)][decode_index(a)];
}

void context_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  const uint32_t a = chip::reg_peek(kContextAddress);
  if (!(a & 0x80000000u)) return;
  const uint32_t slot = decode_slot(a), index = decode_index(a);
  uint32_t bytes = 0;
  for (uint32_t b = 0; b < 4; ++b) {
    if ((a >> (12 + b)) & 1u) bytes |= 0xFFu << (8 * b);
  }
  hs::MutexGuard guard(&g_mx);
  uint32_t& w = g_context[slot][index];
  uint32_t keep = ~bytes;
  if (g_held[slot] && index == 1) keep |= 0x7Fu;
  if (g_held[slot] && index == 7) keep |= 0x7Fu << 16;
  const uint32_t before = w;
  w = (w & keep) | (*stored & ~keep);
  if (index == 1 && (before & 0x7Fu) != (w & 0x7Fu)) g_started[slot] = 0;
}

// A PID register written: a changed PID or enable starts the slot afresh,
// its PES filter and its section reassembly (a section begun under the old
// PID is never completed by a packet of the new one, and the new PID's
// first counter is no repeat of the old one's).
void pid_register_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t before = *stored;
  *stored = chip::merge(*stored, value, mask);
  const uint32_t slot = (phys - chip::kRegWindowPhys - kPidRegisters) / 4;
  if (slot < kSlots && ((before ^ *stored) & (0xFFFFu | 1u << 31))) {
    {
      hs::MutexGuard guard(&g_mx);
      g_started[slot] = 0;
    }
    chip::section::reset_slot(slot);
  }
}

struct Out {
  uint32_t element, offset, length;
};

// What a pipe's filters give for one packet: at most one output and one
// section per PID slot.
struct FilterOut {
  std::array<Out, kSlotsPerPipe> out;
  std::array<uint32_t, kSlotsPerPipe> sections;
  uint32_t outs = 0, section_count = 0;
};

// The PID registers of slots first..first + kSlotsPerPipe - 1, each read
// once, into `out`; answers the enabled ones (bit 31), a bit a slot. Read
// from the window four words a load, their enable bits taken together (every
// packet reads them, and most slots are off).
uint32_t read_pid_registers(const Registers& regs, uint32_t first, uint32_t* out) {
  static_assert(kSlotsPerPipe == 32, "one bit a slot, eight loads of four");
  if (!regs.words) {
    uint32_t enabled = 0;
    for (uint32_t s = 0; s < kSlotsPerPipe; ++s) {
      out[s] = regs[kPidRegisters + 4 * (first + s)];
      enabled |= (out[s] >> 31) << s;
    }
    return enabled;
  }
  // The words change under other processes' writes: read afresh each time.
  asm volatile("" ::: "memory");
  const auto* words = const_cast<const uint32_t*>(regs.words) + (kPidRegisters / 4 + first);
  uint32_t enabled = 0;
  for (uint32_t q = 0; q < kSlotsPerPipe / 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * q), v);
    enabled |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(v))) << (4 * q);
  }
  return enabled;
}

// One packet through pipe p's filters, under the contexts' lock: what the
// filters write, and whether the packet's PCR goes to the STC units.
void run_filters(const Registers& regs, int pipe, const uint8_t* pkt, FilterOut* given, bool* pcr_due, uint64_t* pcr) {
  const uint32_t pid = (pkt[1] & 0x1Fu) << 8 | pkt[2];
  const bool tei = (pkt[1] & 0x80u) != 0, pusi = (pkt[1] & 0x40u) != 0;
  const uint32_t afc = (pkt[3] >> 4) & 3u;
  const uint32_t af_len = (afc & 2u) ? pkt[4] : 0;
  const uint32_t payload = (afc & 2u) ? 5 + af_len : 4;
  const bool has_payload = (afc & 1u) && payload < kPacketBytes;
  const bool has_pcr = (afc & 2u) && af_len >= 7 && (pkt[5] & 0x10u);
  if (has_pcr) {
    const uint64_t base =
        uint64_t{pkt[6]} << 25 | uint64_t{pkt[7]} << 17 | uint64_t{pkt[8]} << 9 | uint64_t{pkt[9]} << 1 | pkt[10] >> 7;
    *pcr = base * 300 + ((pkt[10] & 1u) << 8 | pkt[11]);
  }
  if (pkt[3] >> 6) {
    const uint32_t at = kScrambledCount + static_cast<uint32_t>(pipe);
    const uint32_t n = (chip::mce::data_byte(at) | uint32_t{chip::mce::data_byte(at + 1)} << 8) + 1;
    chip::mce::set_data_byte(at, static_cast<uint8_t>(n));
    chip::mce::set_data_byte(at + 1, static_cast<uint8_t>(n >> 8));
  }
  const uint32_t routing = regs[kPcrRouting + 4u * static_cast<uint32_t>(pipe)];
  // The pipe's PID registers, each read once; then only the enabled slots
  // are looked at, in the slots' order (most packets meet few of them).
  const uint32_t first_slot = kSlotsPerPipe * static_cast<uint32_t>(pipe);
  std::array<uint32_t, kSlotsPerPipe> pid_reg;
  uint32_t enabled = read_pid_registers(regs, first_slot, pid_reg.data());
  for (; enabled != 0; enabled &= enabled - 1) {
    const uint32_t s = static_cast<uint32_t>(__builtin_ctz(enabled));
    const uint32_t slot = first_slot + s;
    const uint32_t reg = pid_reg[s];
    const bool match = ((reg & 0xFFFFu) == pid) != (((reg >> 30) & 1u) != 0);
    if (!match) continue;
    const uint32_t* ctx = g_context[slot];
    if (tei && ((ctx[0] >> 29) & 1u)) {
      ++g_dropped[slot];
      continue;
    }
    ++g_taken[slot];
    for (uint32_t g = 0; g < 4 && has_pcr; ++g) {
      if (((routing >> (8 * g + 7)) & 1u) && ((routing >> (8 * g)) & 0x7Fu) == slot) *pcr_due = true;
    }
    // Sections go to the section filters' own elements, not PID_INDEX.
    if (((ctx[0] >> 22) & 3u) == 2) {
      given->sections[given->section_count++] = slot;
      continue;
    }
    // An I2S audio PES filter's packets leave through the aux parser and
    // the pipe's secondary audio slot.
    const uint32_t* out_ctx =
        (ctx[5] >> 3) & 1u ? g_context[32u * static_cast<uint32_t>(pipe) + kI2sSecondarySlot] : ctx;
    const uint32_t element = out_ctx[1] & 0x7Fu;
    if (!((out_ctx[0] >> 7) & 1u) || element == kNoElement) continue;
    switch ((ctx[0] >> 22) & 3u) {
      case 0: given->out[given->outs++] = {element, 0, kPacketBytes}; break;
      case 1:
        if (pusi) g_started[slot] = 1;
        if (g_started[slot] && has_payload) given->out[given->outs++] = {element, payload, kPacketBytes - payload};
        break;
      default: break;
    }
  }
}

// A packet for the engine and the moment it is due (platform nanoseconds).
struct Due {
  const uint8_t* pkt;
  uint64_t at_ns;
};

// Packets through the engine in their order, each as at its own moment: the
// engine's lock, the register window and the framer gates are taken once a
// block, the contexts' lock once for the filters of at most kBlockPackets;
// each packet's sections, outputs and PCR then go as before, one packet
// after the other.
void deliver(int port, const Due* block, uint32_t count) {
  std::lock_guard<std::mutex> one(*g_deliver);
  const Registers regs;
  int pipes[kPipes];
  uint32_t open = 0;
  for (int pipe = 0; pipe < kPipes; ++pipe) {
    if (gate_open(regs, port, pipe)) pipes[open++] = pipe;
  }
  if (open == 0) return;
  struct Given {
    FilterOut out;
    bool pcr_due;
    uint64_t pcr;
  };
  // What the filters give, the packets' own (on the stack: a process forked
  // after another one delivered inherits nothing of it).
  Given given[kBlockPackets][kPipes];
  for (uint32_t first = 0; first < count; first += kBlockPackets) {
    const uint32_t n = std::min(count - first, kBlockPackets);
    {
      hs::MutexGuard guard(&g_mx);
      for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t i = 0; i < open; ++i) {
          Given& g = given[k][i];
          g.out.outs = g.out.section_count = 0;
          g.pcr_due = false;
          g.pcr = 0;
          run_filters(regs, pipes[i], block[first + k].pkt, &g.out, &g.pcr_due, &g.pcr);
        }
      }
    }
    // A packet whose filters gave outputs alone (no section, no PCR for the
    // STC units): a run of such packets writes under one hold of the stream
    // controller's lock, each packet's interrupt points raised after its
    // writes of a pipe and before the next writes, as one at a time.
    const auto outputs_alone = [&](uint32_t k) {
      for (uint32_t i = 0; i < open; ++i) {
        if (given[k][i].out.section_count != 0 || given[k][i].pcr_due) return false;
      }
      return true;
    };
    for (uint32_t k = 0; k < n;) {
      t_arrival_ns = block[first + k].at_ns;
      t_delivering = true;
      if (outputs_alone(k)) {
        chip::strmif::ClientWrite writes[kRunWrites];
        uint8_t packet_of[kRunWrites];
        uint32_t writing = 0, j = k;
        for (; j < n && outputs_alone(j) && writing + open * kSlotsPerPipe <= kRunWrites; ++j) {
          for (uint32_t i = 0; i < open; ++i) {
            const FilterOut& out = given[j][i].out;
            for (uint32_t o = 0; o < out.outs; ++o) {
              writes[writing] = {out.out[o].element, block[first + j].pkt + out.out[o].offset, out.out[o].length,
                                 o + 1 == out.outs};
              packet_of[writing++] = static_cast<uint8_t>(j);
            }
          }
        }
        for (uint32_t done = 0; done < writing;) {
          uint32_t raise4[4] = {};
          done += chip::strmif::write_clients(writes + done, writing - done, raise4);
          t_arrival_ns = block[first + packet_of[done - 1]].at_ns;
          chip::strmif::raise_interrupt_points(raise4);
        }
        k = j;
        continue;
      }
      const uint8_t* pkt = block[first + k].pkt;
      for (uint32_t i = 0; i < open; ++i) {
        const int pipe = pipes[i];
        const Given& g = given[k][i];
        // A PID_TYPE 2 filter's packet goes into the section reassembly of
        // its slot (which raises its own interrupts, so no lock of ours is
        // held).
        for (uint32_t s = 0; s < g.out.section_count; ++s)
          chip::section::packet(static_cast<uint32_t>(pipe), g.out.sections[s], pkt);
        uint32_t raise4[4] = {};
        for (uint32_t o = 0; o < g.out.outs; ++o) {
          const Out& out = g.out.out[o];
          chip::strmif::write_client(out.element, pkt + out.offset, out.length, raise4);
        }
        chip::strmif::raise_interrupt_points(raise4);
        if (g.pcr_due) chip::tps::pcr_arrives(pipe, g.pcr);
      }
      ++k;
    }
    t_delivering = false;
  }
}

bool pcr_of(const uint8_t* pkt, uint64_t* pcr) {
  const uint32_t afc = (pkt[3] >> 4) & 3u;
  if (!(afc & 2u) || pkt[4] < 7 || !(pkt[5] & 0x10u)) return false;
  const uint64_t base =
      uint64_t{pkt[6]} << 25 | uint64_t{pkt[7]} << 17 | uint64_t{pkt[8]} << 9 | uint64_t{pkt[9]} << 1 | pkt[10] >> 7;
  *pcr = base * 300 + ((pkt[10] & 1u) << 8 | pkt[11]);
  return true;
}

// Each packet's place on the stream's clock: the PCRs of the first PID
// that carries one, interpolated by packet between two of them (and
// extrapolated at both ends with the nearest interval's rate).
void pace(Player* p) {
  const size_t n = p->offsets.size();
  std::vector<double>& pcr = p->pcr;
  pcr.assign(n, 0.0);
  p->after.assign(n, 0);
  std::vector<std::pair<size_t, double>> marks;
  int32_t pcr_pid = -1;
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* pkt = p->bytes.data() + p->offsets[k];
    const int32_t pid = static_cast<int32_t>((pkt[1] & 0x1Fu) << 8 | pkt[2]);
    uint64_t v = 0;
    if ((pcr_pid < 0 || pid == pcr_pid) && pcr_of(pkt, &v)) {
      pcr_pid = pid;
      marks.emplace_back(k, static_cast<double>(v));
    }
  }
  if (marks.size() < 2) return;  // nothing to pace by: every packet goes at once
  size_t j = 0;                  // the interval of packet k; it only moves on with k
  for (size_t k = 0; k < n; ++k) {
    while (j + 2 < marks.size() && marks[j + 1].first <= k) ++j;
    const auto& a = marks[j];
    const auto& b = marks[j + 1];
    const double per_packet = (b.second - a.second) / static_cast<double>(b.first - a.first);
    pcr[k] = a.second + per_packet * (static_cast<double>(k) - static_cast<double>(a.first));
  }
  // Worked out once: the clock's listener asks for the next packet's moment
  // at every event of an advance.
  for (size_t k = 0; k < n; ++k) {
    const double rel = (pcr[k] - pcr[0]) * 1000.0 / 27.0;
    p->after[k] = rel > 0 ? static_cast<uint64_t>(rel) : 0;
  }
}

// Whether packet `i` (counted across rounds) is still to come.
bool to_come(const Player* p, uint32_t i) { return p->repeat || i < p->offsets.size(); }

uint64_t due_of(const Player* p, uint32_t i) {
  if (!to_come(p, i) || p->after.empty()) return UINT64_MAX;
  const size_t n = p->after.size();
  if (i < n) return p->start_ns + p->after[i];
  const uint32_t k = static_cast<uint32_t>(i % n);
  const double round = static_cast<double>(i / n) * static_cast<double>(p->period);
  const double rel = (p->pcr[k] - p->pcr[0] + round) * 1000.0 / 27.0;
  return p->start_ns + (rel > 0 ? static_cast<uint64_t>(rel) : 0);
}

uint64_t pts_of(const uint8_t* b) {
  return uint64_t{(b[0] >> 1) & 7u} << 30 | uint64_t{b[1]} << 22 | uint64_t{b[2]} >> 1 << 15 | uint64_t{b[3]} << 7 |
         b[4] >> 1;
}
void put_pts(uint8_t* b, uint64_t v) {
  v &= (uint64_t{1} << 33) - 1;
  b[0] = static_cast<uint8_t>((b[0] & 0xF1u) | ((v >> 29) & 0x0Eu));
  b[1] = static_cast<uint8_t>(v >> 22);
  b[2] = static_cast<uint8_t>((b[2] & 1u) | ((v >> 14) & 0xFEu));
  b[3] = static_cast<uint8_t>(v >> 7);
  b[4] = static_cast<uint8_t>((b[4] & 1u) | ((v << 1) & 0xFEu));
}

// Where a packet's payload starts (188 for none).
uint32_t payload_at(const uint8_t* pkt) {
  const uint32_t afc = (pkt[3] >> 4) & 3u;
  if (!(afc & 1u)) return kPacketBytes;
  const uint32_t at = (afc & 2u) ? 5u + pkt[4] : 4u;
  return at < kPacketBytes ? at : kPacketBytes;
}

// Packet `pkt` as round `round` of a broadcast carries it: continuity
// counter, PCR and PES time stamps moved on by the rounds before.
void carry_on(const Player* p, uint64_t round, uint8_t* pkt) {
  const uint32_t pid = (pkt[1] & 0x1Fu) << 8 | pkt[2];
  pkt[3] = static_cast<uint8_t>((pkt[3] & 0xF0u) | ((pkt[3] + round * p->cc_step[pid]) & 0x0Fu));
  const uint64_t ticks = round * p->period;
  uint64_t pcr = 0;
  if (pcr_of(pkt, &pcr)) {
    pcr += ticks;
    const uint64_t base = (pcr / 300) & ((uint64_t{1} << 33) - 1), ext = pcr % 300;
    pkt[6] = static_cast<uint8_t>(base >> 25);
    pkt[7] = static_cast<uint8_t>(base >> 17);
    pkt[8] = static_cast<uint8_t>(base >> 9);
    pkt[9] = static_cast<uint8_t>(base >> 1);
    pkt[10] = static_cast<uint8_t>((base & 1u) << 7 | (pkt[10] & 0x7Eu) | ext >> 8);
    pkt[11] = static_cast<uint8_t>(ext);
  }
  const uint32_t at = payload_at(pkt);
  if (!p->pes[pid] || !(pkt[1] & 0x40u) || at + 19 > kPacketBytes) return;
  uint8_t* h = pkt + at;
  const uint32_t flags = h[7] >> 6;
  if (flags & 2u) put_pts(h + 9, pts_of(h + 9) + ticks / 300);
  if (flags == 3u) put_pts(h + 14, pts_of(h + 14) + ticks / 300);
}

// A PES header with the optional fields: not a stream map, padding,
// private stream 2, ECM, EMM, directory or DSM-CC.
bool pes_start(const uint8_t* pkt) {
  const uint32_t at = payload_at(pkt);
  if (at + 9 > kPacketBytes) return false;
  const uint8_t* h = pkt + at;
  if (h[0] != 0 || h[1] != 0 || h[2] != 1) return false;
  switch (h[3]) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF: return false;
    default: return (h[6] & 0xC0u) == 0x80u;
  }
}

// A broadcast's round: the file's span on its clock and one packet more;
// each PID's counter step (its last counter + 1 - its first); the PES PIDs.
void plan_rounds(Player* p) {
  const size_t n = p->offsets.size();
  if (n < 2 || p->pcr.back() <= p->pcr.front()) {
    p->repeat = false;  // nothing to pace by: played once
    return;
  }
  const double span = p->pcr[n - 1] - p->pcr[0] + (p->pcr[n - 1] - p->pcr[n - 2]);
  p->period = (static_cast<uint64_t>(span) + 299) / 300 * 300;
  std::array<int, 8192> first, last;
  std::array<bool, 8192> unit_seen{}, not_pes{};
  first.fill(-1);
  last.fill(-1);
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* pkt = p->bytes.data() + p->offsets[k];
    const uint32_t pid = (pkt[1] & 0x1Fu) << 8 | pkt[2];
    if (payload_at(pkt) < kPacketBytes) {
      if (first[pid] < 0) first[pid] = pkt[3] & 0x0F;
      last[pid] = pkt[3] & 0x0F;
    }
    if (pkt[1] & 0x40u) {
      unit_seen[pid] = true;
      if (!pes_start(pkt)) not_pes[pid] = true;
    }
  }
  for (uint32_t pid = 0; pid < 8192; ++pid) {
    if (first[pid] >= 0) p->cc_step[pid] = static_cast<uint8_t>((last[pid] + 1 - first[pid]) & 0x0F);
    p->pes[pid] = unit_seen[pid] && !not_pes[pid];
  }
}

// Plays every packet due by `now`, in blocks, each packet at its own moment.
void play_due(int port, uint64_t now) {
  Player* p = g_player[port];
  if (!p) return;
  const size_t n = p->offsets.size();
  Due block[kPlayBlock];
  uint8_t copies[kPlayBlock][kPacketBytes];  // a later round's packets, carried on
  while (!p->driver.stopping()) {
    uint32_t count = 0;
    for (uint32_t i = p->next; count < kPlayBlock && to_come(p, i); ++i) {
      const uint64_t due = due_of(p, i);
      if (due > now) break;
      const uint8_t* pkt = p->bytes.data() + p->offsets[i % n];
      if (i >= n) {
        std::memcpy(copies[count], pkt, kPacketBytes);
        carry_on(p, i / n, copies[count]);
        pkt = copies[count];
      }
      block[count++] = {pkt, due};
    }
    if (count == 0) return;
    deliver(port, block, count);
    p->next += count;
  }
}

// The moment a player wakes next: when its next packet has waited the window.
uint64_t wake_of(const Player* p) {
  const uint64_t due = due_of(p, p->next);
  return due > UINT64_MAX - p->window_ns ? UINT64_MAX : due + p->window_ns;
}

uint64_t listener_next(void*) {
  uint64_t next = UINT64_MAX;
  for (Player* p : g_player) {
    if (p && !p->driver.stopping() && to_come(p, p->next)) next = std::min(next, wake_of(p));
  }
  return next;
}
// A player plays once its next packet has waited the window.
void listener_on_time(void*, uint64_t now) {
  for (int port = 0; port < 2; ++port) {
    const Player* p = g_player[port];
    if (p && to_come(p, p->next) && wake_of(p) <= now) play_due(port, now);
  }
}

// Waits until the next packet has waited the window (at most a period), or plays what is due; done at the stream's
// end.
uint64_t play_step(void* player, uint64_t period_ns) {
  Player* p = static_cast<Player*>(player);
  if (!to_come(p, p->next)) return RealtimeDriver::kDone;
  const uint64_t now = pc::now_ns();
  const uint64_t wake = wake_of(p);
  if (wake > now) return wait_before(wake, now, period_ns);
  play_due(p->port, now);
  return 0;
}

// The file's bytes, read at once into a buffer of its size (a stream that
// is no plain file in chunks until its end); false when it cannot be read.
bool read_file(const char* path, std::vector<uint8_t>* bytes) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes->resize(plain ? static_cast<size_t>(st.st_size) : 65536);
  size_t have = 0;
  bool ok = true;
  for (;;) {
    if (have == bytes->size()) {
      if (plain) break;
      bytes->resize(bytes->size() * 2);
    }
    const ssize_t got = ::read(fd, bytes->data() + have, bytes->size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes->resize(have);
  bytes->shrink_to_fit();
  return ok;
}

void end_player(int port) {
  Player* p = g_player[port];
  if (!p) return;
  p->driver.stop();
  g_player[port] = nullptr;
  delete p;
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(g_context, 0, sizeof g_context);
  std::memset(g_held, 0, sizeof g_held);
  std::memset(g_started, 0, sizeof g_started);
  std::memset(g_taken, 0, sizeof g_taken);
  std::memset(g_dropped, 0, sizeof g_dropped);
  g_player[0] = g_player[1] = nullptr;
  g_listener_added = 0;
  g_window_ns = kDefaultWindow;
  if (!g_deliver) g_deliver = new std::mutex;
  chip::set_behaviour(chip::kRegWindowPhys + kContextData, context_read, context_write, nullptr);
  for (uint32_t s = 0; s < kSlots; ++s) {
    chip::set_behaviour(chip::kRegWindowPhys + kPidRegisters + 4 * s, nullptr, pid_register_write, nullptr);
  }
}

void stop() {
  end_player(kPortA);
  end_player(kPortB);
  g_window_ns = kDefaultWindow;
}

uint32_t context_word(uint32_t slot, uint32_t index) {
  hs::MutexGuard guard(&g_mx);
  return g_context[slot % kSlots][index % 8];
}

void hold_write_pointers(uint32_t slot, bool held) {
  hs::MutexGuard guard(&g_mx);
  g_held[slot % kSlots] = held ? 1 : 0;
}

uint32_t push(int port, const void* bytes, uint32_t count) {
  if (port != kPortA && port != kPortB) return 0;
  const auto* b = static_cast<const uint8_t*>(bytes);
  const uint64_t now = pc::now_ns();
  Due block[kPlayBlock];
  uint32_t packets = 0, count_in_block = 0;
  for (uint32_t i = 0; i + kPacketBytes <= count;) {
    if (b[i] != 0x47) {
      ++i;
      continue;
    }
    block[count_in_block++] = {b + i, now};
    if (count_in_block == kPlayBlock) {
      deliver(port, block, count_in_block);
      count_in_block = 0;
    }
    ++packets;
    i += kPacketBytes;
  }
  if (count_in_block) deliver(port, block, count_in_block);
  return packets;
}

namespace {

bool start_player(int port, const char* path, bool repeat) {
  if ((port != kPortA && port != kPortB) || !path) return false;
  end_player(port);
  auto* p = new Player;
  read_file(path, &p->bytes);
  p->offsets.reserve(p->bytes.size() / kPacketBytes);
  for (size_t i = 0; i + kPacketBytes <= p->bytes.size();) {
    if (p->bytes[i] != 0x47) {
      ++i;
      continue;
    }
    p->offsets.push_back(static_cast<uint32_t>(i));
    i += kPacketBytes;
  }
  if (p->offsets.empty()) {
    delete p;
    return false;
  }
  pace(p);
  p->repeat = repeat;
  if (repeat) plan_rounds(p);
  p->start_ns = pc::now_ns();
  p->window_ns = g_window_ns != kDefaultWindow ? g_window_ns : pc::is_manual() ? 0 : kWindowNs;
  p->port = port;
  g_player[port] = p;
  if (pc::is_manual()) {
    if (!g_listener_added) {
      g_listener_added = 1;
      pc::add_listener({listener_next, listener_on_time, nullptr});
    }
    if (wake_of(p) <= pc::now_ns()) play_due(port, pc::now_ns());
  } else {
    p->driver.start(kPlayerPeriodNs + 2 * p->window_ns, play_step, p, "chip-ts-player");
  }
  return true;
}

}  // namespace

bool play(int port, const char* path) { return start_player(port, path, false); }
bool broadcast(int port, const char* path) { return start_player(port, path, true); }

void stop_playing(int port) {
  if (port == kPortA || port == kPortB) end_player(port);
}

bool playing(int port) {
  const Player* p = (port == kPortA || port == kPortB) ? g_player[port] : nullptr;
  return p && !p->driver.stopping() && to_come(p, p->next);
}

uint32_t packets_played(int port) {
  const Player* p = (port == kPortA || port == kPortB) ? g_player[port] : nullptr;
  return p ? p->next.load() : 0;
}

uint32_t packet_count(int port) {
  const Player* p = (port == kPortA || port == kPortB) ? g_player[port] : nullptr;
  return p ? static_cast<uint32_t>(p->offsets.size()) : 0;
}

uint64_t due_ns(int port, uint32_t index) {
  const Player* p = (port == kPortA || port == kPortB) ? g_player[port] : nullptr;
  return p ? due_of(p, index) : UINT64_MAX;
}

void set_window(uint64_t ns) { g_window_ns = ns; }

uint64_t arrival_ns() { return t_delivering ? t_arrival_ns : pc::now_ns(); }

uint32_t packets_taken(uint32_t slot) {
  hs::MutexGuard guard(&g_mx);
  return g_taken[slot % kSlots];
}

uint32_t packets_dropped(uint32_t slot) {
  hs::MutexGuard guard(&g_mx);
  return g_dropped[slot % kSlots];
}

}  // namespace chip::tsp_packet
