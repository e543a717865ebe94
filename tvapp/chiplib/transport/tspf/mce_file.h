// Writes microcode files in the format of mpeg2.mce: the project's own
// file (built at build time, installed by the board in
// /usr/local/microcode) and the variants the loader's tests need.
//
// The project's programs: one transport-stream image that serves program
// streams too, loaded at code address 0x100. It opens with the engine's
// start-up stores (the running byte, data address 10, becomes 1) and holds
// one entry instruction per parser, all at distinct addresses below 0x800.
#pragma once

#include <cstdint>
#include <vector>

namespace mcefile {

inline constexpr uint32_t kFormat20 = 0x20000;
inline constexpr uint32_t kFormat30 = 0x30000;
inline constexpr uint32_t kFormat116 = 0x10010;
inline constexpr uint32_t kDescriptorOffset = 32;
inline constexpr uint32_t kCodeOffset = 256;
inline constexpr uint32_t kLoadAddress = 0x100;

struct Options {
  uint32_t format = kFormat30;
  char tag[5] = "M433";
  uint32_t version[3] = {2, 0, 1};  // TS: major, minor, build
  // A separate program-stream image (else word 17 is -1) and its version.
  bool ps_image = false;
  uint32_t ps_version[3] = {2, 0, 1};
  uint32_t mpeg1_fix = 1;
};

// The parser entries of the project's image (code addresses).
enum Entry : uint32_t {
  kPesParser = 0x110,
  kSecParser = 0x118,
  kGetByteContext = 0x120,
  kSkipPesParser = 0x128,
  kAuxParser = 0x130,
  kAudioWaParser = 0x138,
  kPsPipeParser = 0x140,
  kPipeParser0 = 0x148,  // to 0x160, 8 apart
  kPsPesParser = 0x168,
  kPsSecParser = 0x170,
  kPsGoto = 0x174,
  kImageEnd = 0x178,
};

// The whole file.
std::vector<uint8_t> build(const Options& options = Options());

// Descriptor word `index` of a file (its block at the offset in word 4).
uint32_t descriptor_word(const std::vector<uint8_t>& file, uint32_t index);
void set_descriptor_word(std::vector<uint8_t>& file, uint32_t index, uint32_t value);

}  // namespace mcefile
