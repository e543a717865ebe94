// The chip's audio block (registers 0x2400 to 0x27EC) as far as samples
// move through it: the audio multiplexers, whose fields decide what each
// part of the block hears, and the two input FIFOs, which write what they
// hear into the stream element the stream controller gives them.
//
// The datapath. Sources are the two I2S pin sets, the internal analogue
// TV-audio decoder, the HDMI receiver, the compressed-audio decoder and the
// three audio-processor outputs. The mixers, the three I2S serializers, the
// S/PDIF outputs, the I2S receiver and the input FIFOs each hear one
// feeder, chosen by the multiplexer fields (the meaning the audio routing's
// route table gives them):
//   mixer 1       0x2404 bits 25-24: 0 decoder, 1 the parallel path, 2 AP 1
//                 (the parallel path, 0x26D4 bit 25: 1 AP 2, 0 AP 3)
//   mixer 2       0x25EC bit 4: 0 decoder, 1 0x26D4 bit 27 (1 AP 2, 0 AP 3)
//   port A chain  0x2404 bits 23-22: 0 mixer 1, 1 mixer 1's input, 2 AP 2
//   port B chain  0x25EC bits 7-6: 0 mixer 2, 1 mixer 2's input
//   I2S out 1     0x276C bit 31: the receiver's input; else 0x2768 bits
//                 31-30: 1 the analogue decoder, 2 HDMI, else the port A chain
//   I2S out 3     0x2768 bits 31-30: 2 HDMI, else the port A chain
//   I2S out 2     0x2768 bits 31-30: 2 HDMI; else 0x265C bit 18: 1 AP 3,
//                 0 the port B chain
//   S/PDIF 1      0x276C bit 30: HDMI; else 0x2400 bits 1-0: 0 mixer 1,
//                 1 AP 1, 2 decoder, 3 the parallel path
//   S/PDIF 2      0x276C bit 30: HDMI; else 0x265C bit 17: 1 AP 3, 0 the
//                 port B chain
//   I2S receiver  0x276C bits 25-24: 1 the analogue decoder, 2 HDMI, 3 I2S
//                 out 3, 0 the loopback of I2S out 1 (0x2444 bit 14) or 2
//                 (0x2448 bit 14), else the pins (0x26D4 bit 26: 1 I2SD);
//                 nothing while the input is powered down (0x2440 bit 27)
//   input FIFO 1  0x276C bit 5: 1 the receiver; 0: bit 28: 1 HDMI, 0 bit
//                 29 (0 decoder, 1 AP 2)
//   input FIFO 2  0x276C bit 14: 1 the receiver; 0: bit 27: 1 HDMI, 0 bit
//                 13 (0 decoder, 1 AP 2)
// A mixer hears its stream pair on its feeder and passes on their sum
// (see the outputs below); to the input FIFOs it passes what it hears.
//
// The input FIFOs. Input FIFO 1 runs while 0x240C bits 13 and 31 are set
// and writes into the element in bits 24-30 of 0x3420; input FIFO 2 runs
// while 0x2648 bits 21 and 20 are set and writes into the element in bits
// 24-30 of 0x3504. A running FIFO takes the frames fed at any node its
// feeders lead through and passes them to its element at once; what the
// element cannot take (not enabled, or at the end of its buffers) waits in
// the FIFO, up to kFifoBytes, and what does not fit is lost and raises the
// input's overflow bit, bit 2 of 0x241C. The drained flags (0x25DC bit 22
// for FIFO 1, 0x2648 bit 14 for FIFO 2) read 1 once a FIFO is stopped
// (bit 13, or bit 21, clear) and empty; a stopped FIFO passes what it still
// holds to its element whenever the flag is read. Its reset (0x2484 bit 14,
// or 0x25E8 bit 4, written 1) empties it. Its sample format, written when
// its stream starts (0x240C bits 14-15 for FIFO 1, 0x2648 bits 18-19 for
// FIFO 2), says how it writes the 16-bit stereo frames it hears: 0 as they
// are, two samples a word; any other value (the decoder's 2, the audio
// processor's 3) a 32-bit word a sample, the sample in bits 31-16 and the
// low bits 0, the width the post-processing then reads.
//
// The outputs. The three I2S serializers and S/PDIF output 1 emit the
// frames their feeders lead to (16-bit stereo frames, 4 bytes) on the
// manual clock: each advance of the board clock emits, for every running
// output, the frames due at its rate since its last emission. Frames come
// from the output audio FIFO a test attaches to the source at the end of
// the output's feeders (the decoder or an audio-processor output; mixers
// pass their input on); outputs that hear one FIFO each get the same
// frames. A FIFO that cannot give all that is due sets its underflow bit
// in 0x241C (bit 4 FIFO 0, 5, 6, bit 3 FIFO 3) and raises the audio
// interrupt; an output without a FIFO emits nothing.
//   I2S out 1  runs while 0x2444 bit 0 is set and DAC A's output stage
//              (0x2784 bits 7-10) or the serializer's pins (0x2444 bit 13)
//              are on; rate from DAC A's rate code (0x2770 bits 21-23:
//              0 44100, 1 48000, 2 and 3 32000 Hz); silent while DAC A is
//              muted (0x2770 bit 0, with its output stage on) or mute line
//              0 is.
//   I2S out 3  0x2444 bit 0 and 0x276C bit 4; DAC A's rate; mute line 2.
//   I2S out 2  0x2448 bit 0 and 0x27AC bits 7-10 or 0x2448 bit 13; DAC B
//              (0x2798) for rate and mute; mute line 1.
//   S/PDIF 1   0x2400 bit 13 and 0x2404 bit 9; DAC A's rate. Each frame
//              carries bit (n mod 192) of the channel-status block (bytes
//              0-3 from 0x243C, byte 4 from 0x2440 bits 8-15, later bytes
//              0), the user bit (0x2440 bit 0); samples are 0 while 0x2440
//              bit 2 (mute) is set.
// The mute lines are the board's external audio mutes: line 0 (enable
// 0x0CA4 bit 4, 0x0CA8 bit 4 clear = muted), line 1 (0x0A74 / 0x0A78 bit
// 4) and line 2 (0x0CB4 bit 1, 0x0CB8 bit 1 set = muted). What a serializer
// emits also goes, unmuted, to whatever hears it (the I2S receiver in
// loopback). Each output's frames are captured for tests, up to
// kCaptureFrames.
// The audio processors fill their FIFOs themselves: a running processor
// (0x240C bit 16 AP 1, 20 AP 2, 22 AP 3) reads the stream element the
// stream controller routes to it (0x3430 bits 0-6 for AP 1, 0x342C bits
// 8-14 for AP 2 and 16-22 for AP 3) into the enabled output FIFO (A to C,
// 0x240C bit 27 + t) whose selector (0x2404 bits 2t+1..2t: 0 AP 1, 2 AP 2,
// 3 AP 3) names it, as the outputs that play the FIFO consume it: what
// they emit at each run and the FIFO's 64 words beyond, at most 32 KiB (a
// FIFO so filled empties once it is disabled, as its reset does: what it
// held is dropped for the outputs that play it, which play what comes next
// or silence, and at a new rate start with the new frames); a ring
// that software fills a little ahead of the sound (the post-processing's
// destination) is read no faster. Its PCM resolution (0x240C bits 1-0
// AP 1, 3-2 AP 2, 5-4 AP 3) is the width it reads: 0 two 16-bit samples a
// word, any other value a 32-bit word a sample whose bits 31-16 it queues.
// AP 2 in four-channel mode (0x2768 bits 26-27 not 0) reads frames of four
// channels and queues their first pair.
// An output whose feeders pass through a mixer emits the mixer's sum: the
// stream pair (the FIFO frames of its source) and, for mixer 1, the host
// pair (output FIFO H attached to kHost), each pair in use (mixer 1: 0x2400
// bit 4 stream, bit 3 host; mixer 2: 0x25EC bit 0) times its channels'
// 32-bit gain words g / 2^32 (0 reads as unity; mixer 1's from 0x2454 /
// 0x2458 and 0x244C / 0x2450, mixer 2's from 0x25F0 / 0x25F4), silent
// while muted (0x245C bits 26 and 25; 0x25EC bit 3), rounded and
// saturated to 16 bits; a mixer with no pair in use passes its input on
// unchanged, or silence while its stream pair is muted (0x245C bit 26;
// 0x25EC bit 3). Mixer 1's third pair has no feeder in the model.
// The output FIFOs A, B, C and H have empty bits 18-21 of 0x25DC: a FIFO
// reads empty while it is disabled (0x240C bit 27 + t) or while any flush
// request of 0x2648 bits 24-27 is raised. A test can withhold an empty bit
// or an input FIFO's drained flag, so that a flush or a drain never ends.
//
// Every write to the block's multiplexer, clock, input and FIFO registers
// is logged in order, for tests.
#pragma once

#include <cstdint>

namespace chip::audio {

enum class Node : uint32_t {
  kNone = 0,
  // Sources.
  kPinsI2SC,
  kPinsI2SD,
  kAnalogueDecoder,  // the internal analogue TV-audio decoder
  kHdmi,
  kDecoder,  // the compressed-audio decoder
  kAp1,
  kAp2,
  kAp3,
  // What hears a feeder.
  kMixer1,
  kMixer2,
  kI2sOut1,
  kI2sOut2,
  kI2sOut3,
  kSpdif1,
  kSpdif2,
  kReceiver,
  kInputFifo1,
  kInputFifo2,
  // Mixer 1's host pair: the source a test attaches output FIFO H to.
  kHost,
};

inline constexpr uint32_t kFifoBytes = 1024;

// Installs the behaviours and empties the FIFOs and the log (called by
// chip::create).
void install();

// What a node hears now (kNone for a source or a silent path).
Node feeder(Node node);
// The source at the end of a node's feeders (kNone when there is none).
Node source_of(Node node);

// Feeds bytes of stereo frames at a node, as if it carried them: every
// running input FIFO whose feeders lead through the node takes them.
// Answers the number of input FIFOs that took them.
int feed(Node at, const void* bytes, uint32_t count);

// Bytes waiting in input FIFO 1 or 2; bytes lost to overflows since
// install.
uint32_t fifo_level(int input);
uint32_t fifo_lost(int input);

// ---- Outputs ----

inline constexpr uint32_t kOutputFifos = 4;
inline constexpr uint32_t kOutputFifoBytes = 65536;
inline constexpr uint32_t kCaptureFrames = 16384;

enum class Output : uint32_t { kI2sOut1 = 0, kI2sOut2, kI2sOut3, kSpdif1 };
inline constexpr uint32_t kOutputs = 4;

// One captured S/PDIF frame.
struct SpdifFrame {
  int16_t left;
  int16_t right;
  uint8_t channel_status;  // this frame's bit of the channel-status block
  uint8_t user;
  uint8_t block_start;  // 1 on the first frame of a 192-frame block
  uint8_t reserved;
};

// Output FIFO `fifo` (0..3) feeds `source` (kNone detaches it); empties it.
void attach_fifo(uint32_t fifo, Node source);
// Queues frames (bytes) into an output FIFO: the bytes it took (it holds
// kOutputFifoBytes that no output has yet emitted).
uint32_t supply_fifo(uint32_t fifo, const void* bytes, uint32_t count);
// Emits what is due now (an advance of the manual clock does it itself).
void run_outputs();
// The block's tick when its schedule has one due (every 10 ms while the
// decoder runs with a FIFO, or while a processor reads a stream element):
// what drives the decoder and the outputs in real time.
void tick();
// In real time: a thread of the calling process ticks the block every
// millisecond from now until stop_ticking() (the board starts it at
// power-on; on the manual clock its moves run the block); the chip's
// destruction stops it.
void tick_in_real_time();
bool ticking();
void stop_ticking();
// A test holds the block as a busy host holds the thread that runs it:
// while held, neither the clock's moves nor the ticker run it (its outputs,
// processors and decoder wait, and the clock's schedule of its runs goes on
// without them); let go, its next run catches up at once with all that fell
// due meanwhile, as a late run of that thread does.
void hold(bool held);
// The frames an output captured since the last clear: copies up to `max`
// frames (4 bytes each) and answers the number captured.
uint32_t captured(Output output, void* frames, uint32_t max);
uint32_t captured_spdif(SpdifFrame* frames, uint32_t max);
void clear_captures();
// Withholds (or gives back) the drained flag of input FIFO 1 or 2, and the
// empty bit of output FIFO 0..3.
void withhold_drained(int input, bool withheld);
void withhold_empty(int fifo, bool withheld);
// The decoding engine's command handshake: a non-zero command in 0x25DC
// bits 4-2 reads back with the acknowledge bit 5 set, 0 with it clear. A
// test can hold the acknowledge off; each command handed over (written
// into the field) is counted.
void hold_engine_commands(bool held);
uint32_t engine_commands(uint32_t command);

// ---- The compressed-audio decoder's output ----
//
// The decoding engine fills the output FIFO (A to C, enabled by 0x240C bit
// 27 + t) whose selector (0x2404 bits 2t+1..2t) is 1 while an output whose
// feeders lead to the decoder runs: its PCM goes out of those outputs. The engine keeps the FIFO
// kAheadBytes ahead; while it runs with such a FIFO the audio block runs on
// the clock every 10 ms at least, so the outputs never wait for it.
inline constexpr uint32_t kAheadBytes = 32768;
// The bytes the decoder's FIFO has room for below kAheadBytes; -1 when no
// FIFO carries the decoder, or no running output plays it (the engine then
// only syncs frames).
int32_t decoder_room();
// A running input FIFO hears the decoder (0x276C bit 29 or 13 clear, the
// FIFO's other sources off): the engine then feeds its PCM there in real
// time (audio_decoder_model.h), and the block runs every 10 ms meanwhile.
bool decoder_heard_by_input();
// Queues decoded frames (bytes of 16-bit stereo) into the decoder's FIFO;
// answers the bytes it took.
uint32_t supply_decoder(const void* bytes, uint32_t count);

// ---- What an output emits ----
//
// A sink sees every frame an output emits, in order and as sent (zeros
// while it is muted), with zero frames in place of those its FIFO could
// not give (the silence the DAC plays), from the moment the output runs:
// what a listener hears. It is called with the block's lock held, from
// whichever process moves the clock, and must not call the model.
using OutputSink = void (*)(Output output, const uint32_t* frames, uint32_t count, uint32_t rate, void* ctx);
void set_output_sink(Output output, OutputSink sink, void* ctx);

// The write log since the last clear.
struct WriteRecord {
  uint32_t offset;
  uint32_t value;  // as written
};
inline constexpr uint32_t kWriteLogSize = 4096;
uint32_t write_count();
const WriteRecord* write(uint32_t index);
uint32_t writes_to(uint32_t offset);  // of one register
void clear_writes();

}  // namespace chip::audio
