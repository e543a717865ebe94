// The board's wiring of the built-in demodulator's transport-stream output
// to one of the chip's transport-stream input ports (port B, which the TS
// input names by keys 8 and 16; a test may wire port A instead).
//
// The demodulator drives the wire only while it runs and is locked on a
// source that carries a transport stream (rf_model.h), and the chip passes
// it on only while the front end has switched the path to the TS input:
// a write of 0 to register 0x8B40 (the front end's Connect to the TS
// input) opens it, any other value written there closes it; after reset
// it is closed. While all of that holds, the locked source's stream is
// played into the port by the port's feeder, from its first packet; when
// any of it ends (the lock is lost, the source goes, the path closes) the
// feeder stops and no more packets arrive. A source that repeats its
// stream (RfSource::repeat) is played as a broadcast, without end, by the
// feeder's broadcast (its play when it has none).
//
// The wire is looked at whenever the manual clock moves (the lock follows
// the platform clock), when a test calls poll(), and in real time while a
// board watches it (watch()) whenever something it follows changes: the
// path register written, a byte written to the demodulator (its processor,
// enable and services, the tuner set through it) or its enable's
// acknowledgement seen, the RF list or the tuner changed, the port set, and
// at the moment the acquisition delay brings the lock. The feeder is the
// transport-stream packet path's player, set by the chip model when both
// are installed; until then the wire only keeps its state.
#pragma once

#include <cstdint>

namespace chip::ts_wiring {

inline constexpr uint32_t kPathRegister = 0x8B40;

enum Port : int { kPortA = 0, kPortB = 1 };

struct Feeder {
  bool (*play)(int port, const char* path);
  void (*stop)(int port);
  bool (*broadcast)(int port, const char* path) = nullptr;
};

// Resets the wire (closed, port B) and taps the path register's writes
// (called by chip::create, after the component/VGA decoder's model).
void install();
void set_feeder(const Feeder& feeder);
void set_port(int port);
int port();

// Looks at the demodulator and the path now and starts or stops the feeder.
void poll();
// In real time: a thread of the calling process looks at the wire from now
// until stop() (on the manual clock its moves do), and sleeps between its
// looks until one of the changes above, or one of the video decoders'
// (chip::mpeg::set_waker), wakes it, from whichever process makes it. The
// board calls it when its antenna carries a stream. Each look also runs
// the video decoders' engines, which the manual clock's moves run (the
// audio block's real-time ticker is chip::audio::tick_in_real_time).
void watch();
bool watched();
// The platform clock's moment until which the watcher sleeps (UINT64_MAX:
// until woken; 0 while it looks, or when none runs), and its looks since
// install.
uint64_t watcher_asleep_until();
uint32_t looks();
// Ends the watcher (called when the chip is destroyed, before the players end).
void stop();

// Whether the wire feeds the port now, and the file it plays ("" when not).
bool feeding();
const char* feeding_file();
// Whether the path register opened the path.
bool path_open();
// How often the feeder was started since install.
uint32_t starts();

}  // namespace chip::ts_wiring
