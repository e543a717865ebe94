#include "platform/chip/models/tsp_packet_model.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/mce_model.h"
#include "platform/chip/models/section_model.h"
#include "platform/chip/models/strmif_model.h"
#include "platform/chip/models/tps_model.h"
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

// A player, in the process that started it.
struct Player {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsets;  // the packets after resyncing
  std::vector<uint64_t> after;    // each packet's moment after the first one's, in ns (by the stream's clock)
  uint64_t start_ns = 0;
  std::atomic<uint32_t> next{0};
  std::atomic<bool> stop{false};
  std::thread thread;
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

// A PID register written: a changed PID or enable starts the PES filter afresh.
void pid_register_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t before = *stored;
  *stored = chip::merge(*stored, value, mask);
  const uint32_t slot = (phys - chip::kRegWindowPhys - kPidRegisters) / 4;
  if (slot < kSlots && ((before ^ *stored) & (0xFFFFu | 1u << 31))) {
    hs::MutexGuard guard(&g_mx);
    g_started[slot] = 0;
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
  for (uint32_t s = 0; s < kSlotsPerPipe; ++s) {
    const uint32_t slot = kSlotsPerPipe * static_cast<uint32_t>(pipe) + s;
    const uint32_t reg = regs[kPidRegisters + 4 * slot];
    if (!(reg >> 31)) continue;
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

void deliver(int port, const uint8_t* pkt) {
  std::lock_guard<std::mutex> one(*g_deliver);
  const Registers regs;
  for (int pipe = 0; pipe < kPipes; ++pipe) {
    if (!gate_open(regs, port, pipe)) continue;
    // What the filters give, the packet's own (on the stack: a process
    // forked after another one delivered inherits nothing of it).
    FilterOut given;
    bool pcr_due = false;
    uint64_t pcr = 0;
    {
      hs::MutexGuard guard(&g_mx);
      run_filters(regs, pipe, pkt, &given, &pcr_due, &pcr);
    }
    // A PID_TYPE 2 filter's packet goes into the section reassembly of its
    // slot (which raises its own interrupts, so no lock of ours is held).
    for (uint32_t i = 0; i < given.section_count; ++i)
      chip::section::packet(static_cast<uint32_t>(pipe), given.sections[i], pkt);
    uint32_t raise4[4] = {};
    for (uint32_t i = 0; i < given.outs; ++i) {
      const Out& o = given.out[i];
      chip::strmif::write_client(o.element, pkt + o.offset, o.length, raise4);
    }
    chip::strmif::raise_interrupt_points(raise4);
    if (pcr_due) chip::tps::pcr_arrives(pipe, pcr);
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
  std::vector<double> pcr(n, 0.0);  // each packet's place on the stream's clock (27 MHz)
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

uint64_t due_of(const Player* p, uint32_t k) {
  if (k >= p->after.size()) return UINT64_MAX;
  return p->start_ns + p->after[k];
}

// Plays every packet due by `now`.
void play_due(int port, uint64_t now) {
  Player* p = g_player[port];
  if (!p) return;
  while (!p->stop && p->next < p->offsets.size() && due_of(p, p->next) <= now) {
    deliver(port, p->bytes.data() + p->offsets[p->next]);
    ++p->next;
  }
}

uint64_t listener_next(void*) {
  uint64_t next = UINT64_MAX;
  for (Player* p : g_player) {
    if (p && !p->stop && p->next < p->offsets.size()) next = std::min(next, due_of(p, p->next));
  }
  return next;
}
void listener_on_time(void*, uint64_t now) {
  for (int port = 0; port < 2; ++port) play_due(port, now);
}

void run_thread(int port) {
  Player* p = g_player[port];
  while (!p->stop && p->next < p->offsets.size()) {
    const uint64_t now = pc::now_ns();
    const uint64_t due = due_of(p, p->next);
    if (due > now) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<uint64_t>(due - now, 1000000)));
      continue;
    }
    play_due(port, now);
  }
}

void end_player(int port) {
  Player* p = g_player[port];
  if (!p) return;
  p->stop = true;
  if (p->thread.joinable()) p->thread.join();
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
  if (!g_deliver) g_deliver = new std::mutex;
  chip::set_behaviour(chip::kRegWindowPhys + kContextData, context_read, context_write, nullptr);
  for (uint32_t s = 0; s < kSlots; ++s) {
    chip::set_behaviour(chip::kRegWindowPhys + kPidRegisters + 4 * s, nullptr, pid_register_write, nullptr);
  }
}

void stop() {
  end_player(kPortA);
  end_player(kPortB);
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
  uint32_t packets = 0;
  for (uint32_t i = 0; i + kPacketBytes <= count;) {
    if (b[i] != 0x47) {
      ++i;
      continue;
    }
    deliver(port, b + i);
    ++packets;
    i += kPacketBytes;
  }
  return packets;
}

bool play(int port, const char* path) {
  if ((port != kPortA && port != kPortB) || !path) return false;
  end_player(port);
  auto* p = new Player;
  if (FILE* f = std::fopen(path, "rb")) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) p->bytes.insert(p->bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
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
  p->start_ns = pc::now_ns();
  g_player[port] = p;
  if (pc::is_manual()) {
    if (!g_listener_added) {
      g_listener_added = 1;
      pc::add_listener({listener_next, listener_on_time, nullptr});
    }
    play_due(port, pc::now_ns());
  } else {
    p->thread = std::thread(run_thread, port);
  }
  return true;
}

void stop_playing(int port) {
  if (port == kPortA || port == kPortB) end_player(port);
}

bool playing(int port) {
  const Player* p = (port == kPortA || port == kPortB) ? g_player[port] : nullptr;
  return p && !p->stop && p->next < p->offsets.size();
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

uint32_t packets_taken(uint32_t slot) {
  hs::MutexGuard guard(&g_mx);
  return g_taken[slot % kSlots];
}

uint32_t packets_dropped(uint32_t slot) {
  hs::MutexGuard guard(&g_mx);
  return g_dropped[slot % kSlots];
}

}  // namespace chip::tsp_packet
