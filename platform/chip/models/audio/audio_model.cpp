// The audio block: the multiplexers' datapath, the two input FIFOs with
// their drained flags, resets and overflow, and the write log.
#include "platform/chip/models/audio/audio_model.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/chip/models/audio/audio_decoder_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/shared/shared.h"

namespace chip::audio {
namespace {

// Registers (byte offsets in the register window).
constexpr uint32_t kPrimarySpdifReg = 0x2400;  // bits 1-0 S/PDIF 1's input
constexpr uint32_t kMixerReg = 0x2404;         // bits 25-24 mixer 1's input, 23-22 the port A chain
constexpr uint32_t kInput1Reg = 0x240C;        // bit 13 input FIFO 1 runs, bit 31 on
constexpr uint32_t kFifoStatusReg = 0x241C;    // bit 2 the input overflowed
constexpr uint32_t kInputControlReg = 0x2440;  // bit 27 the input powered down
constexpr uint32_t kPortAReg = 0x2444;         // bit 14 loopback of I2S out 1
constexpr uint32_t kPortBReg = 0x2448;         // bit 14 loopback of I2S out 2
constexpr uint32_t kReset1Reg = 0x2484;        // bit 14 resets input FIFO 1
constexpr uint32_t kDrained1Reg = 0x25DC;      // bit 22 input FIFO 1 drained
constexpr uint32_t kReset2Reg = 0x25E8;        // bit 4 resets input FIFO 2
constexpr uint32_t kSecMixerReg = 0x25EC;      // bit 4 mixer 2's input, bits 7-6 the port B chain
constexpr uint32_t kInput2Reg = 0x2648;        // bit 21 input FIFO 2 runs, bit 20 on, bit 14 drained
constexpr uint32_t kSecOutReg = 0x265C;        // bit 18 I2S out 2's input, bit 17 S/PDIF 2's
constexpr uint32_t kParReg = 0x26D4;           // bit 25 parallel path, bit 26 pins I2SD, bit 27 mixer 2's
constexpr uint32_t kMiscTxReg = 0x2768;        // bits 31-30
constexpr uint32_t kMiscReg = 0x276C;          // the input FIFOs', receiver's and bypass fields
constexpr uint32_t kFifo1ElementReg = 0x3420;  // bits 24-30: input FIFO 1's element
constexpr uint32_t kFifo2ElementReg = 0x3504;  // bits 24-30: input FIFO 2's element
constexpr uint32_t kOverflowBit = 0x4;
constexpr uint32_t kApRouteReg = 0x342C;       // bits 8-14 AP 2's element, 16-22 AP 3's
constexpr uint32_t kApSpdifRouteReg = 0x3430;  // bits 0-6 AP 1's element
constexpr uint32_t kHostFifo = 3;              // FIFO H: mixer 1's host pair

// The registers whose writes are logged (the ones with a behaviour below
// among them).
constexpr uint32_t kLogged[] = {0x2400, 0x2404, 0x240C, 0x2410, 0x2440, 0x2444, 0x2448, 0x2484, 0x25D4, 0x25DC,
                                0x25E8, 0x25EC, 0x2638, 0x2648, 0x265C, 0x26D4, 0x2768, 0x276C, 0x2784, 0x27AC};

struct Fifo {
  uint8_t data[kFifoBytes];
  uint32_t level;
  uint32_t lost;
};

// An output FIFO: the bytes [base, written) wait in the ring.
struct OutFifo {
  uint8_t data[kOutputFifoBytes];
  uint64_t base;
  uint64_t written;
  Node source;
};

// An output's emission state and capture.
constexpr uint32_t kFrameBytes = 4;
constexpr uint32_t kFeedFrames = 4096;  // frames passed on per step of the clock
// What a processor reads beyond what its FIFO's outputs emit: the FIFO's window in the audio memory, 64 words.
constexpr uint64_t kProcessorAheadFrames = 64;

// What the serializers pass on to the nodes that hear them.
struct Emission {
  Node at;
  uint32_t count;
  uint32_t frames[kFeedFrames];
};

struct OutState {
  uint32_t running;
  uint32_t fifo;  // kOutputFifos: none
  uint32_t rate;
  uint64_t start_ns;
  uint64_t emitted;      // frames due since start_ns, emitted or missed
  uint64_t cursor;       // the next FIFO byte it emits
  uint64_t host_cursor;  // the next byte of the host FIFO its mixer sums in
  uint32_t hears_host;   // the host FIFO is one of its readers
  uint64_t spdif_frames;
  uint32_t captured;
  uint32_t frames[kCaptureFrames];
  SpdifFrame spdif[kCaptureFrames];
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Fifo g_fifo[2];
WriteRecord g_log[kWriteLogSize];
uint32_t g_log_count = 0;
OutFifo g_out_fifo[kOutputFifos];
OutState g_out[kOutputs];
uint32_t g_listener_added = 0;
Emission g_passed[kOutputs];
uint32_t g_underflows = 0;
bool g_drain_withheld[2];
// The decoding engine's command handshake (0x25DC bits 4-2 command, bit 5
// acknowledge): a command handed over and how often each was.
bool g_command_held;
uint32_t g_commands[8];
uint32_t g_last_command;
bool g_empty_withheld[4];
uint32_t g_raise4[4];          // interrupt points the processors' reads passed, raised by run_outputs
uint32_t g_fed[kOutputFifos];  // a processor (or the decoder) fills this FIFO
// The bytes of a frame a processor's last read ended inside, for its next read.
struct PartialFrame {
  uint32_t frame;  // the frame's bytes at the width they were read
  uint32_t bytes;
  uint8_t data[16];
};
PartialFrame g_partial[3];
struct Sink {
  OutputSink fn;
  void* ctx;
};
Sink g_sink[kOutputs];
constexpr uint32_t kSinkChunk = 1024;
uint32_t g_sink_frames[kOutputs][kSinkChunk];
uint32_t g_sink_count[kOutputs];
uint64_t g_decoder_tick_ns = 0;  // the audio block's last run while the decoder fills a FIFO
uint32_t g_held = 0;             // a test holds the block's runs
constexpr uint64_t kDecoderTickNs = 10000000;
// The real-time ticker: a thread of the process that started it (the first process of a host board keeps it).
RealtimeDriver g_ticker;
constexpr uint32_t kDecoderSelector = 1;

uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
bool bit(uint32_t offset, int b) { return (reg(offset) >> b) & 1u; }
uint32_t field(uint32_t offset, int lo, int width) { return (reg(offset) >> lo) & ((1u << width) - 1u); }

// A frame an output sent, to its sink (under g_mx).
void to_sink(uint32_t o, uint32_t frame, uint32_t rate) {
  if (!g_sink[o].fn) return;
  g_sink_frames[o][g_sink_count[o]++] = frame;
  if (g_sink_count[o] == kSinkChunk) {
    g_sink[o].fn(static_cast<Output>(o), g_sink_frames[o], kSinkChunk, rate, g_sink[o].ctx);
    g_sink_count[o] = 0;
  }
}

void flush_sink(uint32_t o, uint32_t rate) {
  if (g_sink[o].fn && g_sink_count[o])
    g_sink[o].fn(static_cast<Output>(o), g_sink_frames[o], g_sink_count[o], rate, g_sink[o].ctx);
  g_sink_count[o] = 0;
}

// The output FIFO (0..2) that carries the decoder, or kOutputFifos.
uint32_t decoder_fifo() {
  for (uint32_t t = 0; t < 3; ++t) {
    if (bit(kInput1Reg, 27 + static_cast<int>(t)) && field(kMixerReg, 2 * static_cast<int>(t), 2) == kDecoderSelector)
      return t;
  }
  return kOutputFifos;
}

Node parallel_path() { return bit(kParReg, 25) ? Node::kAp2 : Node::kAp3; }

Node port_a_chain() {
  switch (field(kMixerReg, 22, 2)) {
    case 0: return Node::kMixer1;
    case 1: return feeder(Node::kMixer1);
    case 2: return Node::kAp2;
    default: return Node::kNone;
  }
}

Node port_b_chain() {
  switch (field(kSecMixerReg, 6, 2)) {
    case 0: return Node::kMixer2;
    case 1: return feeder(Node::kMixer2);
    default: return Node::kNone;
  }
}

Node receiver_input() {
  if (bit(kInputControlReg, 27)) return Node::kNone;  // powered down
  switch (field(kMiscReg, 24, 2)) {
    case 1: return Node::kAnalogueDecoder;
    case 2: return Node::kHdmi;
    case 3: return Node::kI2sOut3;
    default:
      if (bit(kPortAReg, 14)) return Node::kI2sOut1;
      if (bit(kPortBReg, 14)) return Node::kI2sOut2;
      return bit(kParReg, 26) ? Node::kPinsI2SD : Node::kPinsI2SC;
  }
}

bool running(int input) {
  return input == 1 ? bit(kInput1Reg, 13) && bit(kInput1Reg, 31) : bit(kInput2Reg, 21) && bit(kInput2Reg, 20);
}
bool stopped(int input) { return input == 1 ? !bit(kInput1Reg, 13) : !bit(kInput2Reg, 21); }
uint32_t element_of(int input) { return field(input == 1 ? kFifo1ElementReg : kFifo2ElementReg, 24, 7); }

// Passes what the FIFO holds on to its element (under g_mx).
void pass_on(int input, uint32_t* raise4) {
  Fifo& f = g_fifo[input - 1];
  if (f.level == 0) return;
  const uint32_t taken = chip::strmif::write_client(element_of(input), f.data, f.level, raise4);
  std::memmove(f.data, f.data + taken, f.level - taken);
  f.level -= taken;
}

// The input FIFO's sample format, set when its stream starts (0x240C bits 14-15 for FIFO 1, 0x2648 bits 18-19 for
// FIFO 2): 0 packs two 16-bit samples into a word (the stereo frame as it arrives); any other value gives each sample
// a 32-bit word of its own, the sample in the high bits (a 16-bit sample in bits 31-16, the low bits 0), as the
// post-processing's 32-bit chain reads it.
uint32_t input_format(int input) { return input == 1 ? field(kInput1Reg, 14, 2) : field(kInput2Reg, 18, 2); }

// Widens `count` bytes of 16-bit samples into `out` (2 * count bytes) as 32-bit words, each sample in the high half.
void widen_samples(const uint8_t* in, uint32_t count, uint8_t* out) {
  for (uint32_t i = 0; i + 2 <= count; i += 2) {
    out[2 * i] = 0;
    out[2 * i + 1] = 0;
    out[2 * i + 2] = in[i];
    out[2 * i + 3] = in[i + 1];
  }
}

// Takes bytes into a running FIFO as they are written (under g_mx): true when some were lost.
bool take_bytes(int input, const uint8_t* bytes, uint32_t count, uint32_t* raise4) {
  Fifo& f = g_fifo[input - 1];
  pass_on(input, raise4);
  uint32_t taken = 0;
  if (f.level == 0) taken = chip::strmif::write_client(element_of(input), bytes, count, raise4);
  const uint32_t left = count - taken;
  const uint32_t room = kFifoBytes - f.level;
  const uint32_t kept = left < room ? left : room;
  std::memcpy(f.data + f.level, bytes + taken, kept);
  f.level += kept;
  f.lost += left - kept;
  return left > kept;
}

// Takes stereo frames of 16-bit samples into a running FIFO, in the FIFO's sample format (under g_mx): true when some
// were lost.
bool take(int input, const uint8_t* frames, uint32_t count, uint32_t* raise4) {
  if (input_format(input) == 0) return take_bytes(input, frames, count, raise4);
  constexpr uint32_t kChunk = 1024;  // bytes of 16-bit samples widened at a time
  uint8_t wide[2 * kChunk];
  bool lost = false;
  for (uint32_t done = 0; done + 2 <= count;) {
    const uint32_t n = std::min(kChunk, (count - done) / 2 * 2);
    widen_samples(frames + done, n, wide);
    lost |= take_bytes(input, wide, 2 * n, raise4);
    done += n;
  }
  return lost;
}

void raise(const uint32_t* raise4, bool overflow) {
  chip::strmif::raise_interrupt_points(raise4);
  if (overflow) chip::intc::set_status(kFifoStatusReg, kOverflowBit);
}

void log_write(uint32_t phys, uint32_t value) {
  if (g_log_count < kWriteLogSize) g_log[g_log_count] = {phys - chip::kRegWindowPhys, value};
  ++g_log_count;
}

void run_locked(uint64_t now);

// A write that may change what an output does: what was due goes out under
// the old value, and the outputs take the new one from now on.
void settle_write(uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint64_t now = pc::now_ns();
  run_locked(now);
  *stored = chip::merge(*stored, value, mask);
  chip::poke(phys, *stored);  // the hook holds a copy; the outputs read the register
  run_locked(now);
}

void ensure_listener();

void plain_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  log_write(phys, value);
  if (phys - chip::kRegWindowPhys == kDrained1Reg) {
    const uint32_t command = chip::merge(*stored, value, mask) >> 2 & 7u;
    if (command != 0 && command != (*stored >> 2 & 7u)) {
      ++g_commands[command];
      g_last_command = command;
    }
  }
  // A processor or the decoder started keeps the audio block running on the clock.
  if (phys - chip::kRegWindowPhys == kInput1Reg && (value & mask & (1u << 16 | 1u << 18 | 1u << 20 | 1u << 22))) {
    ensure_listener();
  }
  settle_write(phys, stored, value, mask);
  g_ticker.wake();
}

void output_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  settle_write(phys, stored, value, mask);
}

// A reset bit written 1 empties its FIFO.
void reset_write(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  log_write(phys, value);
  *stored = chip::merge(*stored, value, mask);
  const int input = static_cast<int>(reinterpret_cast<uintptr_t>(ctx));
  const uint32_t reset_bit = input == 1 ? 1u << 14 : 1u << 4;
  if (value & mask & reset_bit) g_fifo[input - 1].level = 0;
}

// The empty bits of the output FIFOs A, B, C and H (0x25DC bits 18-21): a
// FIFO reads empty while it is disabled (0x240C bits 27-30) or while a
// flush request (0x2648 bits 24-27) is raised, unless a test withholds it
// (what is written into these bits is not kept).
uint32_t output_fifos_empty() {
  const bool flushing = field(kInput2Reg, 24, 4) != 0;
  uint32_t bits = 0;
  for (int t = 0; t < 4; ++t) {
    if (g_empty_withheld[t]) continue;
    if (!bit(kInput1Reg, 27 + t) || flushing) bits |= 1u << (18 + t);
  }
  return bits;
}

// The drained flag: a stopped FIFO passes on what it holds and reads
// drained once it is empty.
uint32_t drained_read(void* ctx, uint32_t, uint32_t* stored) {
  const int input = static_cast<int>(reinterpret_cast<uintptr_t>(ctx));
  const uint32_t flag = input == 1 ? 1u << 22 : 1u << 14;
  uint32_t raise4[4] = {};
  bool drained;
  {
    hs::MutexGuard guard(&g_mx);
    if (stopped(input)) pass_on(input, raise4);
    drained = stopped(input) && g_fifo[input - 1].level == 0;
  }
  raise(raise4, false);
  drained = drained && !g_drain_withheld[input - 1];
  uint32_t value = drained ? *stored | flag : *stored & ~flag;
  if (input == 1) {
    value = (value & ~(0xFu << 18)) | output_fifos_empty();
    // The engine acknowledges a command while one is in the field.
    hs::MutexGuard guard(&g_mx);
    const uint32_t command = value >> 2 & 7u;
    value = command != 0 && !g_command_held ? value | 1u << 5 : value & ~(1u << 5);
  }
  return value;
}

// ---- Outputs ----

Node node_of(uint32_t o) {
  constexpr Node kNodes[kOutputs] = {Node::kI2sOut1, Node::kI2sOut2, Node::kI2sOut3, Node::kSpdif1};
  return kNodes[o];
}

bool output_running(uint32_t o) {
  switch (static_cast<Output>(o)) {
    case Output::kI2sOut1: return bit(kPortAReg, 0) && (field(0x2784, 7, 4) == 0xF || bit(kPortAReg, 13));
    case Output::kI2sOut3: return bit(kPortAReg, 0) && bit(kMiscReg, 4);
    case Output::kI2sOut2: return bit(kPortBReg, 0) && (field(0x27AC, 7, 4) == 0xF || bit(kPortBReg, 13));
    case Output::kSpdif1: return bit(kPrimarySpdifReg, 13) && bit(kMixerReg, 9);
  }
  return false;
}

uint32_t rate_of(uint32_t o) {
  switch (field(o == static_cast<uint32_t>(Output::kI2sOut2) ? 0x2798 : 0x2770, 21, 3)) {
    case 0: return 44100;
    case 2:
    case 3: return 32000;
    default: return 48000;
  }
}

bool line_muted(int line) {
  switch (line) {
    case 0: return bit(0x0CA4, 4) && !bit(0x0CA8, 4);
    case 1: return bit(0x0A74, 4) && !bit(0x0A78, 4);
    default: return bit(0x0CB4, 1) && bit(0x0CB8, 1);
  }
}

// The samples an output sends are zero.
bool silenced(uint32_t o) {
  switch (static_cast<Output>(o)) {
    case Output::kI2sOut1: return (field(0x2784, 7, 4) == 0xF && bit(0x2770, 0)) || line_muted(0);
    case Output::kI2sOut2: return (field(0x27AC, 7, 4) == 0xF && bit(0x2798, 0)) || line_muted(1);
    case Output::kI2sOut3: return line_muted(2);
    case Output::kSpdif1: return bit(kInputControlReg, 2);
  }
  return false;
}

// The S/PDIF channel-status block's registers as a run reads them once.
struct ChannelStatus {
  uint32_t low;      // bytes 0-3
  uint32_t control;  // byte 4 in bits 15-8, the validity flag in bit 0
};

ChannelStatus channel_status() { return {reg(0x243C), reg(kInputControlReg)}; }

// This frame's bit of the S/PDIF channel-status block.
uint8_t channel_status_bit(const ChannelStatus& cs, uint64_t frame) {
  const uint32_t n = static_cast<uint32_t>(frame % 192);
  const uint32_t byte = n / 8;
  uint32_t value = 0;
  if (byte < 4) value = cs.low >> (8 * byte);
  if (byte == 4) value = cs.control >> 8;
  return static_cast<uint8_t>((value >> (n % 8)) & 1u);
}

uint32_t fifo_feeding(Node source) {
  if (source == Node::kNone) return kOutputFifos;
  for (uint32_t f = 0; f < kOutputFifos; ++f) {
    if (g_out_fifo[f].source == source) return f;
  }
  return kOutputFifos;
}

constexpr uint32_t underflow_bit(uint32_t fifo) { return fifo == 3 ? 0x08 : 0x10u << fifo; }

// Empties output FIFO t (its reset, its disable, a new source): what it held is gone for every output that plays it,
// as for the mixers that sum it in (under g_mx). An output that plays it on meanwhile plays what comes next, or
// silence; one that starts again later starts at what comes next, whatever its rate then.
void empty_fifo(uint32_t t) {
  OutFifo& q = g_out_fifo[t];
  q.base = q.written;
  for (OutState& st : g_out) {
    if (st.fifo == t) st.cursor = q.written;
    if (t == kHostFifo) st.host_cursor = q.written;
  }
}

// ---- The audio processors' path ----
//
// A running processor (0x240C bit 16, 20 or 22) reads PCM from the stream
// element the stream controller routes to it into the output FIFO (A, B or
// C, enabled by 0x240C bit 27 + t) whose selector (0x2404 bits 2t+1..2t: 0
// AP 1, 2 AP 2, 3 AP 3) names it, as the outputs that play the FIFO
// consume it: what they emit at this run and the FIFO's window of 64 words
// (kProcessorAheadFrames) beyond. The element may be a ring that software
// fills a little ahead of the sound (the post-processing's destination,
// 16 ms ahead), which nothing stops a reader from passing. Its PCM
// resolution (0x240C bits 1-0 AP 1, 3-2 AP 2, 5-4 AP 3) says how it reads
// a sample: 0 two 16-bit samples a word; any other value (3, 16-bit
// unpacked, among them) a 32-bit word a sample, of which the high 16 bits
// go on (a wider sample is cut to them). AP 2 in four-channel mode (0x2768
// bits 26-27) reads frames of four channels and queues the first pair. A
// read that ends inside a frame keeps the frame's bytes for the next one.

// The bytes of one sample a processor reads (2 or 4), by its resolution field.
uint32_t processor_sample_bytes(int ap) { return field(kInput1Reg, 2 * (ap - 1), 2) == 0 ? 2 : 4; }

// A frame as a processor read it, as the FIFO holds it: its first pair, 16 bits a sample, the left low.
uint32_t processor_frame(const uint8_t* in, uint32_t sample_bytes) {
  if (sample_bytes == 2) return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
  return uint32_t{in[2]} | uint32_t{in[3]} << 8 | uint32_t{in[6]} << 16 | uint32_t{in[7]} << 24;
}

// The frames an output is due to emit at `now` since its last emission.
uint64_t due_frames(const OutState& st, uint64_t now) {
  if (now < st.start_ns) return 0;
  const uint64_t due = (now - st.start_ns) * st.rate / 1000000000ull;
  return due > st.emitted ? due - st.emitted : 0;
}

// The FIFO byte the outputs playing FIFO t will have emitted up to at `now` (its base when none plays it yet).
uint64_t consumed_by(uint32_t t, uint64_t now) {
  uint64_t end = g_out_fifo[t].base;
  for (uint32_t o = 0; o < kOutputs; ++o) {
    const OutState& st = g_out[o];
    if (!st.running || st.fifo != t || !output_running(o)) continue;
    end = std::max(end, st.cursor + due_frames(st, now) * kFrameBytes);
  }
  return end;
}

void run_processors(uint64_t now) {
  // A FIFO a processor filled empties once it is disabled (its reset).
  for (uint32_t t = 0; t < 3; ++t) {
    if (g_fed[t] && !bit(kInput1Reg, 27 + static_cast<int>(t))) {
      empty_fifo(t);
      g_fed[t] = 0;
    }
  }
  // While the decoder runs, its FIFO carries it (silence until it fills).
  const uint32_t decoder = bit(kInput1Reg, 18) ? decoder_fifo() : kOutputFifos;
  if (decoder != kOutputFifos && g_out_fifo[decoder].source != Node::kDecoder) {
    g_out_fifo[decoder].source = Node::kDecoder;
    empty_fifo(decoder);
    g_fed[decoder] = 1;
  }
  struct Ap {
    Node node;
    int number;
    int run_bit;
    uint32_t route_reg;
    int route_shift;
    uint32_t selector;
  };
  constexpr Ap kAps[] = {{Node::kAp1, 1, 16, kApSpdifRouteReg, 0, 0},
                         {Node::kAp2, 2, 20, kApRouteReg, 8, 2},
                         {Node::kAp3, 3, 22, kApRouteReg, 16, 3}};
  for (const Ap& ap : kAps) {
    PartialFrame& part = g_partial[ap.number - 1];
    const uint32_t element = field(ap.route_reg, ap.route_shift, 7);
    if (!bit(kInput1Reg, ap.run_bit) || element == 0) {
      part.bytes = 0;
      continue;
    }
    uint32_t t = 0;
    while (t < 3 &&
           !(bit(kInput1Reg, 27 + static_cast<int>(t)) && field(kMixerReg, 2 * static_cast<int>(t), 2) == ap.selector))
      ++t;
    if (t == 3) {
      part.bytes = 0;
      continue;
    }
    OutFifo& q = g_out_fifo[t];
    q.source = ap.node;
    g_fed[t] = 1;
    const uint64_t held = q.written - q.base;
    const uint64_t target = consumed_by(t, now) + kProcessorAheadFrames * kFrameBytes;
    if (held >= kAheadBytes || q.written >= target) continue;
    const bool four = ap.node == Node::kAp2 && field(kMiscTxReg, 26, 2) != 0;
    const uint32_t sample = processor_sample_bytes(ap.number);
    const uint32_t frame = (four ? 4 : 2) * sample;
    if (part.frame != frame) part = {frame, 0, {}};  // a new width starts on a frame
    const uint32_t frames = static_cast<uint32_t>(std::min(kAheadBytes - held, target - q.written) / kFrameBytes);
    if (frames == 0) continue;
    const std::unique_ptr<uint8_t[]> in(new uint8_t[frames * frame]);
    std::memcpy(in.get(), part.data, part.bytes);
    const uint32_t bytes =
        part.bytes + chip::strmif::read_client(element, in.get() + part.bytes, frames * frame - part.bytes, g_raise4);
    const uint32_t got = bytes / frame;
    for (uint32_t i = 0; i < got; ++i) {
      const uint32_t f = processor_frame(in.get() + i * frame, sample);
      for (uint32_t b = 0; b < kFrameBytes; ++b)
        q.data[(q.written + b) % kOutputFifoBytes] = static_cast<uint8_t>(f >> (8 * b));
      q.written += kFrameBytes;
    }
    part.bytes = bytes - got * frame;
    std::memcpy(part.data, in.get() + got * frame, part.bytes);
  }
}

// ---- The mixers ----
//
// An output whose feeders pass through a mixer hears the mixer's sum: each
// pair in use (mixer 1: 0x2400 bit 3 the host pair, bit 4 the stream pair;
// mixer 2: 0x25EC bit 0 the stream pair) times its channels' gain words
// g / 2^32 (0 is unity), silent while muted (0x245C bits 25 and 26; 0x25EC
// bit 3), saturated to 16 bits. The stream pair is what the mixer hears;
// mixer 1's host pair comes from output FIFO H when a test attaches it to
// kHost. A mixer with no pair in use passes its input on, or silence while
// its stream pair is muted: mixer 1 at its stream pair's gains (the
// speakers' volume, which the set writes there whatever pairs it sums),
// mixer 2 unchanged.

Node mixer_on_path(Node node) {
  Node n = node;
  for (int hops = 0; hops < 16 && n != Node::kNone; ++hops) {
    n = feeder(n);
    if (n == Node::kMixer1 || n == Node::kMixer2) return n;
  }
  return Node::kNone;
}

uint32_t gain_word(uint32_t low_reg, uint32_t high_reg, uint32_t channel) {
  const uint32_t shift = 16 * channel;
  return ((reg(high_reg) >> shift) & 0xFFFFu) << 16 | ((reg(low_reg) >> shift) & 0xFFFFu);
}

int32_t scaled(int16_t sample, uint32_t gain) {
  if (gain == 0) return sample;
  return static_cast<int32_t>((int64_t{sample} * gain + (int64_t{1} << 31)) >> 32);
}

int16_t saturated(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// A pair in use and its channels' gains.
struct MixerPair {
  bool on;
  uint32_t gain[2];
};

// A mixer's registers as a run reads them once: the sum's pairs, or the input passed on (silent while muted).
struct MixerSetup {
  bool passes;       // no pair in use
  bool muted;        // passing, its stream pair muted
  MixerPair stream;  // passing: mixer 1's stream pair's gains
  MixerPair host;
};

MixerPair pair_of(bool on, uint32_t low_reg, uint32_t high_reg) {
  if (!on) return {false, {0, 0}};
  return {true, {gain_word(low_reg, high_reg, 0), gain_word(low_reg, high_reg, 1)}};
}

bool host_pair_on() { return bit(kPrimarySpdifReg, 3) && !bit(0x245C, 25); }

MixerSetup mixer_setup(Node mixer) {
  MixerSetup m{};
  // A mixer with no pair in use passes its input on as it is, silent while its stream pair is muted (the mute the
  // set holds while it re-tunes, when the processor may go round a ring nothing refills).
  if (mixer == Node::kMixer1 ? !bit(kPrimarySpdifReg, 3) && !bit(kPrimarySpdifReg, 4) : !bit(kSecMixerReg, 0)) {
    m.passes = true;
    m.muted = mixer == Node::kMixer1 ? bit(0x245C, 26) : bit(kSecMixerReg, 3);
    if (mixer == Node::kMixer1) m.stream = pair_of(true, 0x2454, 0x2458);
    return m;
  }
  if (mixer == Node::kMixer1) {
    m.stream = pair_of(bit(kPrimarySpdifReg, 4) && !bit(0x245C, 26), 0x2454, 0x2458);
    m.host = pair_of(host_pair_on(), 0x244C, 0x2450);
  } else {
    m.stream = pair_of(bit(kSecMixerReg, 0) && !bit(kSecMixerReg, 3), 0x25F0, 0x25F4);
  }
  return m;
}

// The pair's contribution to a frame (left in the low half).
void add_pair(uint32_t frame, const MixerPair& p, int32_t* left, int32_t* right) {
  *left += scaled(static_cast<int16_t>(frame & 0xFFFF), p.gain[0]);
  *right += scaled(static_cast<int16_t>(frame >> 16), p.gain[1]);
}

uint32_t mixed(const MixerSetup& m, uint32_t stream, bool have_host, uint32_t host) {
  if (m.passes && (m.muted || !m.stream.on)) return m.muted ? 0 : stream;
  int32_t left = 0, right = 0;
  if (m.stream.on) add_pair(stream, m.stream, &left, &right);
  if (have_host && m.host.on) add_pair(host, m.host, &left, &right);
  return static_cast<uint16_t>(saturated(left)) | uint32_t{static_cast<uint16_t>(saturated(right))} << 16;
}

// Emits what is due at `now` (under g_mx); what the serializers pass on
// and the underflows wait in g_passed and g_underflows for run_outputs.
void run_locked(uint64_t now) {
  Emission* passed = g_passed;
  run_processors(now);
  OutFifo& host = g_out_fifo[kHostFifo];
  const bool host_fed = host.source == Node::kHost && bit(kInput1Reg, 27 + static_cast<int>(kHostFifo));
  for (uint32_t o = 0; o < kOutputs; ++o) {
    OutState& st = g_out[o];
    const uint32_t f = fifo_feeding(source_of(node_of(o)));
    if (!output_running(o) || f == kOutputFifos) {
      st.running = 0;
      continue;
    }
    OutFifo& q = g_out_fifo[f];
    const uint32_t rate = rate_of(o);
    const Node mixer = mixer_on_path(node_of(o));
    st.hears_host = mixer == Node::kMixer1 && host_fed && f != kHostFifo;
    if (!st.running || st.rate != rate || st.fifo != f) {
      if (st.fifo != f || st.cursor < q.base || st.cursor > q.written) st.cursor = q.base;
      st.host_cursor = host.base;
      st.running = 1;
      st.fifo = f;
      st.rate = rate;
      st.start_ns = now;
      st.emitted = 0;
      continue;
    }
    const uint64_t due = (now - st.start_ns) * rate / 1000000000ull - st.emitted;
    const uint64_t avail = (q.written - st.cursor) / kFrameBytes;
    const uint64_t take = due < avail ? due : avail;
    const bool quiet = silenced(o);
    const MixerSetup setup = mixer != Node::kNone ? mixer_setup(mixer) : MixerSetup{};
    const ChannelStatus status = static_cast<Output>(o) == Output::kSpdif1 ? channel_status() : ChannelStatus{};
    passed[o].at = node_of(o);
    for (uint64_t i = 0; i < take; ++i) {
      uint32_t frame = 0;
      for (uint32_t b = 0; b < kFrameBytes; ++b) {
        frame |= uint32_t{q.data[(st.cursor + b) % kOutputFifoBytes]} << (8 * b);
      }
      st.cursor += kFrameBytes;
      if (mixer != Node::kNone) {
        uint32_t host_frame = 0;
        const bool have_host = st.hears_host && st.host_cursor + kFrameBytes <= host.written;
        if (have_host) {
          for (uint32_t b = 0; b < kFrameBytes; ++b) {
            host_frame |= uint32_t{host.data[(st.host_cursor + b) % kOutputFifoBytes]} << (8 * b);
          }
          st.host_cursor += kFrameBytes;
        }
        frame = mixed(setup, frame, have_host, host_frame);
      }
      if (passed[o].count < kFeedFrames) passed[o].frames[passed[o].count++] = frame;
      const uint32_t sent = quiet ? 0 : frame;
      if (static_cast<Output>(o) == Output::kSpdif1) {
        const uint64_t n = st.spdif_frames++;
        if (st.captured < kCaptureFrames) {
          st.spdif[st.captured] = {static_cast<int16_t>(sent & 0xFFFF), static_cast<int16_t>(sent >> 16),
                                   channel_status_bit(status, n),       static_cast<uint8_t>(status.control & 1u),
                                   static_cast<uint8_t>(n % 192 == 0),  0};
        }
      } else if (st.captured < kCaptureFrames) {
        st.frames[st.captured] = sent;
      }
      if (st.captured < kCaptureFrames) ++st.captured;
      to_sink(o, sent, rate);
    }
    // What the FIFO could not give is silence at the output.
    for (uint64_t i = take; i < due && g_sink[o].fn; ++i) to_sink(o, 0, rate);
    flush_sink(o, rate);
    st.emitted += due;
    if (take < due) g_underflows |= underflow_bit(f);
  }
  // What every running output has emitted leaves its FIFO.
  for (uint32_t f = 0; f < kOutputFifos; ++f) {
    uint64_t base = g_out_fifo[f].written;
    bool heard = false;
    for (uint32_t o = 0; o < kOutputs; ++o) {
      if (!g_out[o].running) continue;
      if (g_out[o].fifo == f) {
        heard = true;
        if (g_out[o].cursor < base) base = g_out[o].cursor;
      }
      if (f == kHostFifo && g_out[o].hears_host) {
        heard = true;
        if (g_out[o].host_cursor < base) base = g_out[o].host_cursor;
      }
    }
    if (heard) g_out_fifo[f].base = base;
  }
}

void listener_on_time(void*, uint64_t now) {
  g_decoder_tick_ns = now;
  if (!g_held) run_outputs();
}
// A processor runs reading a stream element (its route set): AP 1, 2 or 3.
bool processor_streams() {
  return (bit(kInput1Reg, 16) && field(kApSpdifRouteReg, 0, 7) != 0) ||
         (bit(kInput1Reg, 20) && field(kApRouteReg, 8, 7) != 0) ||
         (bit(kInput1Reg, 22) && field(kApRouteReg, 16, 7) != 0);
}

// A running input FIFO hears the decoder (under g_mx).
bool decoder_heard_by_input_locked() {
  for (int input = 1; input <= 2; ++input) {
    if (running(input) && source_of(input == 1 ? Node::kInputFifo1 : Node::kInputFifo2) == Node::kDecoder) return true;
  }
  return false;
}

// While the decoder runs with a FIFO or into an input FIFO, the block runs at least every 10 ms.
uint64_t listener_next(void*) {
  if (!bit(kInput1Reg, 18) || (decoder_fifo() == kOutputFifos && !decoder_heard_by_input_locked())) return UINT64_MAX;
  const uint64_t now = pc::now_ns();
  const uint64_t next = g_decoder_tick_ns + kDecoderTickNs;
  return next < now ? now : next;
}

// Under g_mx.
void ensure_listener() {
  if (g_listener_added) return;
  g_listener_added = 1;
  pc::add_listener({listener_next, listener_on_time, nullptr});
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(g_fifo, 0, sizeof g_fifo);
  std::memset(g_out_fifo, 0, sizeof g_out_fifo);
  std::memset(g_out, 0, sizeof g_out);
  for (OutState& st : g_out) st.fifo = kOutputFifos;
  g_listener_added = 0;
  std::memset(g_passed, 0, sizeof g_passed);
  std::memset(g_sink, 0, sizeof g_sink);
  std::memset(g_sink_count, 0, sizeof g_sink_count);
  g_decoder_tick_ns = 0;
  g_held = 0;
  g_underflows = 0;
  std::memset(g_raise4, 0, sizeof g_raise4);
  std::memset(g_fed, 0, sizeof g_fed);
  std::memset(g_partial, 0, sizeof g_partial);
  for (uint32_t offset : {0x243Cu, 0x2770u, 0x2798u}) {
    chip::set_behaviour(chip::kRegWindowPhys + offset, nullptr, output_write, nullptr);
  }
  g_log_count = 0;
  for (bool& w : g_drain_withheld) w = false;
  g_command_held = false;
  g_last_command = 0;
  for (uint32_t& c : g_commands) c = 0;
  for (bool& w : g_empty_withheld) w = false;
  for (uint32_t offset : kLogged) chip::set_behaviour(chip::kRegWindowPhys + offset, nullptr, plain_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kReset1Reg, nullptr, reset_write, reinterpret_cast<void*>(1));
  chip::set_behaviour(chip::kRegWindowPhys + kReset2Reg, nullptr, reset_write, reinterpret_cast<void*>(2));
  chip::set_behaviour(chip::kRegWindowPhys + kDrained1Reg, drained_read, plain_write, reinterpret_cast<void*>(1));
  chip::set_behaviour(chip::kRegWindowPhys + kInput2Reg, drained_read, plain_write, reinterpret_cast<void*>(2));
  chip::audio_decoder::install();
}

Node feeder(Node node) {
  switch (node) {
    case Node::kMixer1:
      switch (field(kMixerReg, 24, 2)) {
        case 0: return Node::kDecoder;
        case 1: return parallel_path();
        case 2: return Node::kAp1;
        default: return Node::kNone;
      }
    case Node::kMixer2:
      if (!bit(kSecMixerReg, 4)) return Node::kDecoder;
      return bit(kParReg, 27) ? Node::kAp2 : Node::kAp3;
    case Node::kI2sOut1:
      if (bit(kMiscReg, 31)) return Node::kReceiver;
      switch (field(kMiscTxReg, 30, 2)) {
        case 1: return Node::kAnalogueDecoder;
        case 2: return Node::kHdmi;
        default: return port_a_chain();
      }
    case Node::kI2sOut3: return field(kMiscTxReg, 30, 2) == 2 ? Node::kHdmi : port_a_chain();
    case Node::kI2sOut2:
      if (field(kMiscTxReg, 30, 2) == 2) return Node::kHdmi;
      return bit(kSecOutReg, 18) ? Node::kAp3 : port_b_chain();
    case Node::kSpdif1:
      if (bit(kMiscReg, 30)) return Node::kHdmi;
      switch (field(kPrimarySpdifReg, 0, 2)) {
        case 0: return Node::kMixer1;
        case 1: return Node::kAp1;
        case 2: return Node::kDecoder;
        default: return parallel_path();
      }
    case Node::kSpdif2:
      if (bit(kMiscReg, 30)) return Node::kHdmi;
      return bit(kSecOutReg, 17) ? Node::kAp3 : port_b_chain();
    case Node::kReceiver: return receiver_input();
    case Node::kInputFifo1:
      if (bit(kMiscReg, 5)) return Node::kReceiver;
      if (bit(kMiscReg, 28)) return Node::kHdmi;
      return bit(kMiscReg, 29) ? Node::kAp2 : Node::kDecoder;
    case Node::kInputFifo2:
      if (bit(kMiscReg, 14)) return Node::kReceiver;
      if (bit(kMiscReg, 27)) return Node::kHdmi;
      return bit(kMiscReg, 13) ? Node::kAp2 : Node::kDecoder;
    default: return Node::kNone;  // a source
  }
}

Node source_of(Node node) {
  Node n = node;
  for (int hops = 0; hops < 16; ++hops) {
    const Node next = feeder(n);
    if (next == Node::kNone) return n == node ? Node::kNone : n;
    n = next;
  }
  return Node::kNone;  // the feeders go round in a loop
}

int feed(Node at, const void* bytes, uint32_t count) {
  uint32_t raise4[4] = {};
  bool overflow = false;
  int inputs = 0;
  {
    hs::MutexGuard guard(&g_mx);
    for (int input = 1; input <= 2; ++input) {
      if (!running(input)) continue;
      Node n = input == 1 ? Node::kInputFifo1 : Node::kInputFifo2;
      bool hears = false;
      for (int hops = 0; hops < 16 && n != Node::kNone && !hears; ++hops) {
        n = feeder(n);
        hears = n == at;
      }
      if (!hears) continue;
      ++inputs;
      overflow |= take(input, static_cast<const uint8_t*>(bytes), count, raise4);
    }
  }
  raise(raise4, overflow);
  return inputs;
}

// An input FIFO routed from a processor (0x276C bit 29 or 13: AP 2) takes the processor's frames as a running output
// that plays them emits them: once per run of the outputs (`heard` holds the inputs served), whichever outputs play
// them.
void feed_from_processor(Node at, const uint32_t* frames, uint32_t count, uint32_t* heard) {
  uint32_t raise4[4] = {};
  bool overflow = false;
  {
    hs::MutexGuard guard(&g_mx);
    const Node source = source_of(at);
    if (source != Node::kAp1 && source != Node::kAp2 && source != Node::kAp3) return;
    for (int input = 1; input <= 2; ++input) {
      const uint32_t served = 1u << input;
      if ((*heard & served) || !running(input)) continue;
      if (feeder(input == 1 ? Node::kInputFifo1 : Node::kInputFifo2) != source) continue;
      *heard |= served;
      overflow |= take(input, reinterpret_cast<const uint8_t*>(frames), count * kFrameBytes, raise4);
    }
  }
  raise(raise4, overflow);
}

uint32_t fifo_level(int input) {
  hs::MutexGuard guard(&g_mx);
  return input == 1 || input == 2 ? g_fifo[input - 1].level : 0;
}

uint32_t fifo_lost(int input) {
  hs::MutexGuard guard(&g_mx);
  return input == 1 || input == 2 ? g_fifo[input - 1].lost : 0;
}

int32_t decoder_room() {
  hs::MutexGuard guard(&g_mx);
  const uint32_t t = decoder_fifo();
  if (t == kOutputFifos) return -1;
  bool heard = false;
  for (uint32_t o = 0; o < kOutputs; ++o)
    heard = heard || (output_running(o) && source_of(node_of(o)) == Node::kDecoder);
  if (!heard) return -1;
  const uint64_t held = g_out_fifo[t].written - g_out_fifo[t].base;
  return held >= kAheadBytes ? 0 : static_cast<int32_t>(kAheadBytes - held);
}

bool decoder_heard_by_input() {
  hs::MutexGuard guard(&g_mx);
  return decoder_heard_by_input_locked();
}

uint32_t supply_decoder(const void* bytes, uint32_t count) {
  uint32_t t;
  {
    hs::MutexGuard guard(&g_mx);
    t = decoder_fifo();
    if (t == kOutputFifos) return 0;
    g_out_fifo[t].source = Node::kDecoder;
    g_fed[t] = 1;
    ensure_listener();
  }
  return supply_fifo(t, bytes, count);
}

void set_output_sink(Output output, OutputSink sink, void* ctx) {
  const uint32_t o = static_cast<uint32_t>(output);
  if (o >= kOutputs) return;
  hs::MutexGuard guard(&g_mx);
  g_sink[o] = {sink, ctx};
  g_sink_count[o] = 0;
  ensure_listener();
}

void attach_fifo(uint32_t fifo, Node source) {
  if (fifo >= kOutputFifos) return;
  {
    hs::MutexGuard guard(&g_mx);
    OutFifo& q = g_out_fifo[fifo];
    q.source = source;
    empty_fifo(fifo);
    ensure_listener();
  }
}

uint32_t supply_fifo(uint32_t fifo, const void* bytes, uint32_t count) {
  if (fifo >= kOutputFifos) return 0;
  hs::MutexGuard guard(&g_mx);
  OutFifo& q = g_out_fifo[fifo];
  const uint64_t room = kOutputFifoBytes - (q.written - q.base);
  const uint32_t taken = count < room ? count : static_cast<uint32_t>(room);
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (uint32_t i = 0; i < taken; ++i) q.data[(q.written + i) % kOutputFifoBytes] = p[i];
  q.written += taken;
  return taken;
}

void run_outputs() {
  // What the outputs passed on, copied out of the lock: only the outputs
  // that passed frames, and only those frames (the clock runs the block
  // every 10 ms, mostly with nothing to pass).
  std::unique_ptr<Emission[]> passed;
  uint32_t underflows;
  uint32_t raise4[4];
  {
    hs::MutexGuard guard(&g_mx);
    run_locked(pc::now_ns());
    for (uint32_t o = 0; o < kOutputs; ++o) {
      Emission& e = g_passed[o];
      if (!e.count) continue;
      if (!passed) {
        passed.reset(new Emission[kOutputs]);
        for (uint32_t k = 0; k < kOutputs; ++k) passed[k].count = 0;
      }
      passed[o].at = e.at;
      passed[o].count = e.count;
      std::memcpy(passed[o].frames, e.frames, e.count * sizeof e.frames[0]);
      e.count = 0;
    }
    underflows = g_underflows;
    g_underflows = 0;
    std::memcpy(raise4, g_raise4, sizeof raise4);
    std::memset(g_raise4, 0, sizeof g_raise4);
  }
  chip::strmif::raise_interrupt_points(raise4);
  uint32_t heard = 0;
  for (uint32_t o = 0; passed && o < kOutputs; ++o) {
    if (!passed[o].count) continue;
    feed(passed[o].at, passed[o].frames, passed[o].count * kFrameBytes);
    feed_from_processor(passed[o].at, passed[o].frames, passed[o].count, &heard);
  }
  if (underflows) chip::intc::set_status(kFifoStatusReg, underflows);
  chip::audio_decoder::run();
}

// The processors are on (input word bits 16, 20, 22): their routes, which other blocks' registers hold, may set them
// streaming without a write here.
bool processors_on() { return (chip::reg_peek(kInput1Reg) & (1u << 16 | 1u << 20 | 1u << 22)) != 0; }

// The next moment the block runs by itself: its own schedule (its decoder runs with a FIFO), or 10 ms after its last
// run while a processor may read a stream element (host PCM played through a processor); UINT64_MAX when idle.
uint64_t next_run_ns() {
  uint64_t next = listener_next(nullptr);
  if (processors_on()) next = std::min(next, g_decoder_tick_ns + kDecoderTickNs);
  return next;
}

void tick() {
  // Only when the block's own schedule says so, or every 10 ms while a processor reads a stream element: an idle
  // block must cost nothing (no allocation while the set forks its processes).
  const uint64_t now = pc::now_ns();
  const bool processor_due = processor_streams() && now >= g_decoder_tick_ns + kDecoderTickNs;
  if (listener_next(nullptr) <= now || processor_due) listener_on_time(nullptr, now);
}

namespace {

// While the clock is manual its moves run the block: the ticker only looks whether it runs in real time again.
constexpr uint64_t kManualLookNs = 1000000;

// Sleeps until the block's next run; a write to the block's registers wakes it (the schedule may have changed).
uint64_t ticker_step(void*, uint64_t) {
  if (pc::is_manual()) return kManualLookNs;
  tick();
  return wait_for_event(next_run_ns(), pc::now_ns());
}

}  // namespace

void tick_in_real_time() {
  if (!pc::is_manual()) g_ticker.start(0, ticker_step, nullptr, "chip-audio");
}

bool ticking() { return g_ticker.started(); }

void hold(bool held) { g_held = held ? 1 : 0; }

void stop_ticking() { g_ticker.stop(); }

uint32_t captured(Output output, void* frames, uint32_t max) {
  hs::MutexGuard guard(&g_mx);
  const OutState& st = g_out[static_cast<uint32_t>(output)];
  const uint32_t n = st.captured < max ? st.captured : max;
  if (frames && output != Output::kSpdif1) std::memcpy(frames, st.frames, n * kFrameBytes);
  return st.captured;
}

uint32_t captured_spdif(SpdifFrame* frames, uint32_t max) {
  hs::MutexGuard guard(&g_mx);
  const OutState& st = g_out[static_cast<uint32_t>(Output::kSpdif1)];
  const uint32_t n = st.captured < max ? st.captured : max;
  if (frames) std::memcpy(frames, st.spdif, n * sizeof(SpdifFrame));
  return st.captured;
}

void clear_captures() {
  hs::MutexGuard guard(&g_mx);
  for (OutState& st : g_out) st.captured = 0;
}

uint32_t write_count() {
  hs::MutexGuard guard(&g_mx);
  return g_log_count < kWriteLogSize ? g_log_count : kWriteLogSize;
}

const WriteRecord* write(uint32_t index) {
  hs::MutexGuard guard(&g_mx);
  return index < g_log_count && index < kWriteLogSize ? &g_log[index] : nullptr;
}

uint32_t writes_to(uint32_t offset) {
  hs::MutexGuard guard(&g_mx);
  uint32_t n = 0;
  for (uint32_t i = 0; i < g_log_count && i < kWriteLogSize; ++i) n += g_log[i].offset == offset;
  return n;
}

void clear_writes() {
  hs::MutexGuard guard(&g_mx);
  g_log_count = 0;
}

void withhold_drained(int input, bool withheld) {
  hs::MutexGuard guard(&g_mx);
  if (input == 1 || input == 2) g_drain_withheld[input - 1] = withheld;
}

void withhold_empty(int fifo, bool withheld) {
  hs::MutexGuard guard(&g_mx);
  if (fifo >= 0 && fifo < 4) g_empty_withheld[fifo] = withheld;
}

void hold_engine_commands(bool held) {
  hs::MutexGuard guard(&g_mx);
  g_command_held = held;
}

uint32_t engine_commands(uint32_t command) {
  hs::MutexGuard guard(&g_mx);
  return command < 8 ? g_commands[command] : 0;
}

}  // namespace chip::audio
