// PSI and PSIP sections through the table engine's section path: the
// engine's instance runs a viewing acquisition (fuzz_psip.h) whose table
// filter records have their filters in the demultiplexer stand-in
// (dmx_standin.h); each section goes, as the demultiplexer delivers it, to
// the glue (si_filter_dispatch) of every started filter of its PID and
// table id that it passes, and so to the records' table handlers (PAT,
// PMT, MGT, VCTs, EIT, ETT, RRT, STT, alert, directed channel change, DIT,
// SIT).
//
// Input: a run of sections, each {PID high, PID low, length high, length
// low, bytes}: bit 7 of the first byte is the notification kind the
// demultiplexer reports (0: kind 1, 1: kind 64), its low 5 bits and the
// second byte the PID; a length past the input's end takes the rest. Each
// section is handed over in a heap copy of exactly its bytes. Tables that
// later sections need (the MGT for the guide's tables, the PAT for the
// PMT) come first in an input.
//
// The acquisition starts again before every input: what one input did
// never reaches the next, so that an input that stops the target does so
// replayed alone.
#include <cstddef>
#include <cstdint>

#include "fuzz/dmx_standin.h"
#include "fuzz/fuzz_psip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpsip::boot(false);
  fuzzpsip::restart(fuzzpsip::engine(dmxstandin::kHandle));
  size_t at = 0;
  while (at + 4 <= size) {
    const uint32_t kind = data[at] >> 7;
    const uint32_t pid = (data[at] & 0x1Fu) << 8 | data[at + 1];
    uint32_t length = uint32_t{data[at + 2]} << 8 | data[at + 3];
    at += 4;
    if (length > size - at) length = static_cast<uint32_t>(size - at);
    dmxstandin::deliver(pid, kind, data + at, length);
    at += length;
  }
  return 0;
}
