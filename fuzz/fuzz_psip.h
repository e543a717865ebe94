// The SI table engine as the section and transport-stream fuzz targets find
// it: one host machine on the manual clock for the process, and the
// engine's instance 0 acquiring as a viewing acquisition of channel 10-1
// (program 3), with both rating region tables, the directed channel change
// and the selection tables started beside the base tables. The section
// target runs it over the demultiplexer stand-in (dmx_standin.h), the
// transport-stream target over the real demultiplexer's instance 0, whose
// input is port B of the chip model with the project's microcode.
//
// What the engine announces is freed at once, as its receivers do.
#pragma once

#include <cstddef>
#include <cstdint>

struct SiEngineInstance;

namespace fuzzpsip {

// The host machine, made at the first call (with the microcode installed
// when asked) with the chip library's OS layer; it lives until the process
// ends.
void boot(bool microcode);

// Instance 0 of the engine over the demultiplexer handle, opened at the
// first call.
SiEngineInstance* engine(uint32_t dmx);

// Stops the acquisition when it runs and starts it again: what one input
// did does not reach the next.
void restart(SiEngineInstance* engine);

// The real demultiplexer's instance 0, opened on port B at the first call
// (boot(true) first).
uint32_t demultiplexer();

// Pushes whole 188-byte packets into port B, waiting after each one that
// completed a section until that section has left the demultiplexer's
// delivery thread, then moves the manual clock on by the packets' time in
// the broadcast stream (19.39 Mbit/s). A section
// still missing after 20 s of the host's time is printed ("fuzz board:
// after the wait ...", with each section filter's state) and no longer
// waited for. Answers whether any section went into a section filter's
// buffer or the demultiplexer had a section's notification: only then did
// the packets reach the demultiplexer and the engine.
bool feed(const uint8_t* packets, size_t count);

// Forgets the transport processor's partial sections and continuity
// counters of every PID slot, as a PID register's new PID or enable does:
// what packets that gave no section changed.
void forget_partial_sections();

}  // namespace fuzzpsip
