// The demodulator's microcode image. The program the demodulator's processor
// runs is the demodulator vendor's firmware, which this build does not
// have: the image is a placeholder in the image format (docs/PLACEHOLDERS.md).
// Its header is valid: the chip tag "M433", the parent company's maker tag,
// a segment of 38,233 bytes (the size of the vendor's program) and the
// program's CRC-16 as its check value. The program is a banner that says
// what it is, followed by pseudo-random filler, so that the download and
// the check value cover every byte.
#include "tvapp/chiplib/frontend/demod/demod.h"

namespace {

constexpr char kBanner[] = "DEMODULATOR MICROCODE PLACEHOLDER - NOT THE VENDOR'S FIRMWARE";

struct Image {
  uint8_t bytes[kMicrocodeImageBytes];
};

constexpr void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// CRC-16 (CCITT polynomial 0x1021, initial value 0xFFFF), the check the
// demodulator's boot code makes over the downloaded program.
constexpr uint16_t crc16(const uint8_t* data, uint32_t count) {
  uint16_t crc = 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i] << 8);
    for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

constexpr Image build() {
  Image image{};
  uint8_t* h = image.bytes;
  h[0] = 'M', h[1] = '4', h[2] = '3', h[3] = '3';
  put32(h + kImageMakerTag, kMakerTagParent);
  put32(h + 8, 1);
  put32(h + 12, 1);
  put32(h + kImageSegmentSize, kMicrocodeProgramBytes);
  put32(h + 20, 0);
  uint8_t* program = h + kImageSegment;
  uint32_t i = 0;
  for (; i < sizeof kBanner - 1; ++i) program[i] = static_cast<uint8_t>(kBanner[i]);
  uint32_t seed = 0x1D872B41u;  // a linear congruential sequence
  for (; i < kMicrocodeProgramBytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    program[i] = static_cast<uint8_t>(seed >> 24);
  }
  put32(h + kImageCheckValue, crc16(program, kMicrocodeProgramBytes));
  return image;
}

constexpr Image kImage = build();
static_assert(kImage.bytes[0] == 'M' && kImage.bytes[3] == '3', "the chip tag");
static_assert(kMicrocodeProgramBytes <= kImageMaxSegment, "segment 1 fits the program memory");

}  // namespace

const uint8_t* const MicrocodeImage = kImage.bytes;
