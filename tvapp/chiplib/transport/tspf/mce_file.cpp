/*
 * Builds a microcode file in memory as a 256-byte head followed by one or two code images. The
 * head carries the signature, the format and, at byte 16, the offset of the descriptor block,
 * whose words give the place, size and checksum of each image and the parser entry addresses. The
 * format picks one of two descriptor layouts. The two descriptor accessors find the block through
 * the offset stored in the file, so they need a file with a complete head.
 */
#include "tvapp/chiplib/transport/tspf/mce_file.h"

#include <cstring>

namespace mcefile {
namespace {

// Grows the file with zero bytes when the word ends past it, and stores the word in the host's
// byte order. Growing can move the buffer, so pointers into it do not survive a call.
void put_word(std::vector<uint8_t>& f, uint32_t at, uint32_t v) {
  if (f.size() < at + 4) f.resize(at + 4);
  std::memcpy(f.data() + at, &v, 4);
}

void put_instruction(std::vector<uint8_t>& image, uint32_t index, const uint8_t (&bytes)[8]) {
  std::memcpy(image.data() + 4 + 8 * index, bytes, 8);
}

// A code image from `load` to `end` (code addresses): the start-up stores
// first, every other instruction the engine's wait loop.
std::vector<uint8_t> image(uint32_t load, uint32_t end, uint8_t running) {
  // Four head bytes, then eight bytes per code address: 0x100 to 0x178 is 120 instructions, or 964
  // bytes.
  std::vector<uint8_t> code(4 + 8 * (end - load));
  // Only 11 bits of the load address fit here: 0x100 is stored as 1 and 0.
  code[2] = static_cast<uint8_t>((load >> 8) & 7u);
  code[3] = static_cast<uint8_t>(load);
  static constexpr uint8_t kLoop[8] = {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x08, 0x00};
  for (uint32_t i = 0; i < end - load; ++i) put_instruction(code, i, kLoop);
  const uint8_t set_running[8] = {0x30, 0x00, 0x0A, running, 0x00, 0x00, 0x04, 0x00};
  static constexpr uint8_t kClear11[8] = {0x30, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x04, 0x00};
  // These replace the first two loop instructions, so an image must span at least two addresses.
  put_instruction(code, 0, set_running);
  put_instruction(code, 1, kClear11);
  return code;
}

// The sum covers the image's four head bytes as well as its instructions.
uint32_t sum_of(const std::vector<uint8_t>& code) {
  uint32_t s = 0;
  for (uint8_t b : code) s += b;
  return s;
}

uint32_t tag_word(const char* tag) {
  uint32_t w = 0;
  std::memcpy(&w, tag, 4);
  return w;
}

}  // namespace

std::vector<uint8_t> build(const Options& options) {
  std::vector<uint8_t> f(kCodeOffset, 0);
  std::memcpy(f.data(), "tpmc_tsp", 8);
  put_word(f, 8, options.format);
  put_word(f, 16, kDescriptorOffset);
  const std::vector<uint8_t> ts = image(kLoadAddress, kImageEnd, 1);
  const uint32_t ts_at = kCodeOffset;
  f.insert(f.end(), ts.begin(), ts.end());
  const uint32_t d = kDescriptorOffset;
  auto w = [&](uint32_t index, uint32_t v) { put_word(f, d + 4 * index, v); };
  w(0, tag_word(options.tag));
  // Formats up to 0x20000, 0x10010 among them, use 13 words and describe a single image, so
  // ps_image has no effect on them.
  if (options.format == kFormat20 || options.format < kFormat20) {
    w(1, ts_at);
    w(2, static_cast<uint32_t>(ts.size()));
    w(3, sum_of(ts));
    w(4, 8);
    w(5, kPesParser);
    w(6, kSecParser);
    for (int i = 0; i < 3; ++i) w(7 + i, options.version[i]);
    w(10, options.mpeg1_fix);
    w(11, kGetByteContext);
    w(12, kSkipPesParser);
    return f;
  }
  w(1, 8);
  w(2, ts_at);
  w(3, static_cast<uint32_t>(ts.size()));
  w(4, sum_of(ts));
  w(5, kPesParser);
  w(6, kSecParser);
  for (int i = 0; i < 3; ++i) w(7 + i, options.version[i]);
  // Four entries, 0x148, 0x150, 0x158 and 0x160.
  for (int i = 0; i < 4; ++i) w(13 + i, kPipeParser0 + 8 * i);
  if (options.ps_image) {
    // The program-stream image follows the transport-stream one in code
    // memory and in the file.
    const std::vector<uint8_t> ps = image(kImageEnd, kImageEnd + 16, 1);
    // Must be taken before the insert, while the file's size is still the new image's offset.
    const uint32_t ps_at = static_cast<uint32_t>(f.size());
    f.insert(f.end(), ps.begin(), ps.end());
    w(10, ps_at);
    w(11, static_cast<uint32_t>(ps.size()));
    w(12, sum_of(ps));
    w(17, kImageEnd);
    for (int i = 0; i < 3; ++i) w(19 + i, options.ps_version[i]);
  } else {
    // With no second image, words 10 to 12 stay zero and the transport-stream version is repeated.
    w(17, 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i) w(19 + i, options.version[i]);
  }
  w(18, kPsGoto);
  w(22, options.mpeg1_fix);
  w(23, kGetByteContext);
  w(24, kSkipPesParser);
  w(25, kPsPesParser);
  w(26, kPsSecParser);
  w(27, 0);
  w(28, kPsPipeParser);
  w(29, kAudioWaParser);
  w(30, kAuxParser);
  return f;
}

uint32_t descriptor_word(const std::vector<uint8_t>& file, uint32_t index) {
  uint32_t block = 0, v = 0;
  std::memcpy(&block, file.data() + 16, 4);
  std::memcpy(&v, file.data() + block + 4 * index, 4);
  return v;
}

void set_descriptor_word(std::vector<uint8_t>& file, uint32_t index, uint32_t value) {
  uint32_t block = 0;
  std::memcpy(&block, file.data() + 16, 4);
  put_word(file, block + 4 * index, value);
}

}  // namespace mcefile
