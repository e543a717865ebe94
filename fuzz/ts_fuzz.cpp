// A run of transport packets into port B of the chip model with the
// project's microcode: the transport processor's PID filters and section
// assembly (continuity, adaptation fields, pointer fields, sections across
// packets), the demultiplexer's interrupt and delivery path, and the table
// engine's viewing acquisition (fuzz_psip.h), whose table filters are the
// sections' PID filters on the processor.
//
// Input: the packets, 188 bytes each (a tail shorter than a packet is
// dropped); the first byte of each is taken as the sync byte 0x47, whatever
// it holds, since finding the packets in a byte stream is the front end's
// framer's work, not the set's.
//
// Each input starts from the acquisition as it stands after its start: an
// input whose packets put a section into a section filter's buffer has
// reached the demultiplexer and the engine, and the acquisition starts
// again before the next one; an input that gave no section changed only
// the processor's partial sections and continuity counters, which are
// forgotten at its end (what the acquisition's start does to them through
// the PID registers), and the next input runs on without a start. A start
// is most of the work of an input of a few packets.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_psip.h"

namespace {
constexpr size_t kPacket = 188;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;  // the acquisition stands as its start left it
  fuzzpsip::boot(true);
  SiEngineInstance* in = fuzzpsip::engine(fuzzpsip::demultiplexer());
  const size_t count = size / kPacket;
  if (count == 0) return 0;
  if (!started) fuzzpsip::restart(in);
  static std::vector<uint8_t> packets;
  packets.assign(data, data + count * kPacket);
  for (size_t i = 0; i < count; ++i) packets[i * kPacket] = 0x47;
  started = !fuzzpsip::feed(packets.data(), count);
  if (started) fuzzpsip::forget_partial_sections();
  return 0;
}
