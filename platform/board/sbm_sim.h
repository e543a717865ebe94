// A simulator of the standby micro-controller at the far end of /dev/ttyS1.
//
// It speaks the link's 12-byte frames {0xF0, type, 8 payload bytes,
// checksum, 0xFF} (the checksum makes the sum of bytes 1 to 10 zero modulo
// 256): it checks every frame the board sends and logs it with the board
// clock's time, answers each request with an acknowledge (0xE0) carrying
// the values of its type, and keeps the controller's state (power state,
// real-time clock, wake-up timers, front-panel lock, power-saving mode,
// run-in mode, power-off reason). A test or the launcher scripts per
// request type how it answers (at once, late, with 0xE1, or never) and
// what the answer carries, and sends notifications, garbage and frames
// with bad checksums. The launcher learns of the set's power-off (request
// 0 with value 0, then request 128) and of a reset (request 129).
//
// Answers: payload byte 0 repeats the request type; bytes 1 and up carry
// the values: 1 the power state, 7 the clock's seconds (big-endian), 11
// the power-saving mode, 13 the front-panel lock, 15 the version, 17 the
// power-on reason and its extra byte, 29 the timer's four bytes from byte
// 2 on, 75 the run-in flag; other types carry zeros unless scripted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace board::sbm {

inline constexpr int kFrameSize = 12;
inline constexpr uint8_t kStart = 0xF0;
inline constexpr uint8_t kEnd = 0xFF;
inline constexpr uint8_t kAck = 0xE0;
inline constexpr uint8_t kFail = 0xE1;

// The checksum byte of a frame's bytes 1 to 9 (the negated sum).
uint8_t checksum(const uint8_t* frame);
// Builds {0xF0, type, payload, checksum, 0xFF}; a null payload is zeros.
void make_frame(uint8_t type, const uint8_t* payload8, uint8_t* frame12);

enum class Reply {
  kAck,    // 0xE0 at once
  kLate,   // 0xE0 after a delay on the board clock
  kFail,   // 0xE1 at once
  kNever,  // no answer
};

// What the simulator saw. Bad frames are logged too and get no answer;
// bytes outside a frame (before a 0xF0) are only counted.
enum class Seen {
  kRequest,      // a valid frame
  kBadEnd,       // byte 11 is not 0xFF
  kBadChecksum,  // the checksum does not hold
};
struct LogEntry {
  uint64_t time_ns;  // board clock
  Seen seen;
  uint8_t frame[kFrameSize];
  uint8_t type() const { return frame[1]; }
  uint8_t value() const { return frame[2]; }
};

struct Config {
  uint8_t power_on_reason = 2;  // front panel
  uint8_t power_on_extra = 0;
  uint8_t run_in = 0;
  uint8_t version = 1;
  FILE* echo = nullptr;  // when set, every log entry is also printed there
};

// What the set asked of its power.
inline constexpr int kPowerRunning = -1;
inline constexpr int kPowerOff = 0;
inline constexpr int kPowerReset = 129;

// Attaches to the far end of /dev/ttyS1 and starts answering. 0, or -1
// when the line is absent or a simulator runs already.
int start(const Config& config = Config());
void stop();
bool running();

// ---- Scripting --------------------------------------------------------------------

// How requests of a type are answered (kAck for every type at start); the
// delay applies to kLate.
void set_reply(uint8_t type, Reply reply, uint64_t delay_ns = 0);
// Payload bytes 1..7 of the acknowledge of a type, replacing what the
// simulator's state would give (byte 0 stays the type).
void set_answer(uint8_t type, const uint8_t* payload8);
void set_power_on_reason(uint8_t reason, uint8_t extra);
void set_run_in(uint8_t run_in);
// The real-time clock: seconds now; it runs with the board clock.
void set_clock(uint32_t seconds);
uint32_t clock_seconds();

// ---- Sending on its own ----------------------------------------------------------------

int send(uint8_t type, const uint8_t* payload8);  // a valid frame
int send_bad_checksum(uint8_t type, const uint8_t* payload8, int delta = 1);
int send_raw(const void* bytes, size_t size);  // anything at all

// ---- What happened ---------------------------------------------------------------------

// The log keeps the newest kLogKept entries: a set runs for hours and asks
// the controller many times a second. An entry's index counts every entry
// logged since the start; log_size() is that count.
inline constexpr size_t kLogKept = 4096;
// Copies up to `max` kept log entries from index `from` on (from the oldest
// kept one when `from` is older); answers how many.
size_t log(LogEntry* out, size_t max, size_t from = 0);
size_t log_size();
// Bytes dropped because they came outside a frame.
size_t discarded();
// Late answers (Reply::kLate) written to the line so far: the set has them
// on its line before anything sent after this count grew.
size_t late_sent();

// kPowerRunning, kPowerOff or kPowerReset.
int power_state();
using PowerHandler = void (*)(int state, void* context);
// Called on the simulator's thread when the set powers off or resets.
void on_power(PowerHandler handler, void* context);

}  // namespace board::sbm
