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
// The acquisition starts again before every 16th input (before every
// input in a replay, VYR_FUZZ_REPLAY=1): a start costs a millisecond. What
// the inputs since the last start did is kept, and when a sanitizer stops
// the process they are written as one input, history-<pid>, in the current
// folder: replayed alone it repeats what led to the report.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/dmx_standin.h"
#include "fuzz/fuzz_psip.h"

namespace {

size_t g_every = 16;
size_t g_since_start = 0;
std::string g_history;

void write_history() {
  if (g_history.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "history-%d", static_cast<int>(getpid()));
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(g_history.data(), 1, g_history.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "section fuzz: the inputs since the acquisition's start are in %s\n", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* replay = std::getenv("VYR_FUZZ_REPLAY");
  if (replay && *replay == '1') g_every = 1;
  __sanitizer_set_death_callback(write_history);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpsip::boot(false);
  SiEngineInstance* in = fuzzpsip::engine(dmxstandin::kHandle);
  if (g_since_start == 0 || g_since_start >= g_every) {
    fuzzpsip::restart(in);
    g_since_start = 0;
    g_history.clear();
  }
  ++g_since_start;
  size_t at = 0;
  while (at + 4 <= size) {
    const uint32_t kind = data[at] >> 7;
    const uint32_t pid = (data[at] & 0x1Fu) << 8 | data[at + 1];
    uint32_t length = uint32_t{data[at + 2]} << 8 | data[at + 3];
    at += 4;
    if (length > size - at) length = static_cast<uint32_t>(size - at);
    // The section as it was delivered, its length as taken.
    const char head[4] = {static_cast<char>(data[at - 4]), static_cast<char>(data[at - 3]),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
    g_history.append(head, 4);
    g_history.append(reinterpret_cast<const char*>(data + at), length);
    dmxstandin::deliver(pid, kind, data + at, length);
    at += length;
  }
  return 0;
}
