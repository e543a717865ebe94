// The audio block model: what the multiplexer fields make each part hear,
// the input FIFOs writing into their stream elements, overflow, the
// drained flags and resets, the write log, and the outputs emitting their
// FIFOs' frames on the manual clock.
#include "platform/chip/models/audio/audio_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using chip::audio::Node;

constexpr uint32_t kBuffer = 0x02000000;  // DRAM
constexpr uint32_t kBufferBytes = 4096;
constexpr uint32_t kElement1 = 9;
constexpr uint32_t kElement2 = 70;

class AudioModel : public chipmodeltest::ChipModelTest {
 protected:
  AudioModel() : ChipModelTest(true) {}
  static void set(uint32_t reg, uint32_t bits) { chip::reg_write(reg, chip::reg_read(reg) | bits); }
  static void clear(uint32_t reg, uint32_t bits) { chip::reg_write(reg, chip::reg_read(reg) & ~bits); }
  // An element writing into one buffer at `at`, enabled.
  static void element(uint32_t e, uint32_t at, uint32_t bytes = kBufferBytes) {
    uint32_t d[8] = {};
    d[0] = at;
    d[3] = at;
    d[4] = at + bytes;
    chip::strmif::set_live(e, d);
    set(VyrSiEnableReg(e), VyrSiElementBit(e));
  }
  static uint32_t pointer(uint32_t e) {
    uint32_t d[8];
    chip::strmif::live(e, d);
    return d[0];
  }
  static std::vector<uint8_t> memory(uint32_t at, uint32_t n) {
    const uint8_t* p = chip::kernel_view(at, n);
    return std::vector<uint8_t>(p, p + n);
  }
  // Input FIFO 1 on element 9 and FIFO 2 on element 70, both running, the
  // first on the I2S receiver.
  static void run_inputs() {
    chip::reg_write(0x3420, kElement1 << 24);
    chip::reg_write(0x3504, kElement2 << 24);
    set(0x240C, 1u << 13 | 1u << 31);
    set(0x2648, 1u << 21 | 1u << 20);
    set(0x276C, 1u << 5);
  }
  static std::vector<uint8_t> frames(uint32_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
  }
};

TEST_F(AudioModel, TheMultiplexerFieldsChooseWhatEachPartHears) {
  struct Case {
    uint32_t reg, value;  // written over a cleared block
    Node node, feeder;
  };
  const Case cases[] = {
      {0x2404, 0u << 24, Node::kMixer1, Node::kDecoder},
      {0x2404, 2u << 24, Node::kMixer1, Node::kAp1},
      {0x2404, 1u << 24 | 0, Node::kMixer1, Node::kAp3},
      {0x2404, 2u << 22, Node::kI2sOut1, Node::kAp2},
      {0x2404, 2u << 22, Node::kI2sOut3, Node::kAp2},
      {0x2768, 1u << 30, Node::kI2sOut1, Node::kAnalogueDecoder},
      {0x2768, 2u << 30, Node::kI2sOut2, Node::kHdmi},
      {0x276C, 1u << 31, Node::kI2sOut1, Node::kReceiver},
      {0x265C, 1u << 18, Node::kI2sOut2, Node::kAp3},
      {0x25EC, 0, Node::kI2sOut2, Node::kMixer2},
      {0x2400, 2, Node::kSpdif1, Node::kDecoder},
      {0x276C, 1u << 30, Node::kSpdif2, Node::kHdmi},
      {0x276C, 2u << 24, Node::kReceiver, Node::kHdmi},
      {0x276C, 3u << 24, Node::kReceiver, Node::kI2sOut3},
      {0x2444, 1u << 14, Node::kReceiver, Node::kI2sOut1},
      {0x26D4, 1u << 26, Node::kReceiver, Node::kPinsI2SD},
      {0x276C, 1u << 5, Node::kInputFifo1, Node::kReceiver},
      {0x276C, 1u << 28, Node::kInputFifo1, Node::kHdmi},
      {0x276C, 1u << 29, Node::kInputFifo1, Node::kAp2},
      {0x276C, 0, Node::kInputFifo2, Node::kDecoder},
      {0x276C, 1u << 13, Node::kInputFifo2, Node::kAp2},
  };
  for (const Case& c : cases) {
    for (uint32_t r : {0x2400u, 0x2404u, 0x2444u, 0x25ECu, 0x265Cu, 0x26D4u, 0x2768u, 0x276Cu}) chip::reg_write(r, 0);
    chip::reg_write(c.reg, c.value);
    EXPECT_EQ(chip::audio::feeder(c.node), c.feeder) << std::hex << c.reg << " = " << c.value;
  }
  // Following the feeders: the port A chain in bypass hears mixer 1's input.
  chip::reg_write(0x276C, 0);
  chip::reg_write(0x2404, 2u << 24 | 1u << 22);
  EXPECT_EQ(chip::audio::source_of(Node::kI2sOut1), Node::kAp1);
  EXPECT_EQ(chip::audio::source_of(Node::kAp1), Node::kNone) << "a source hears nothing";
  // I2S out 1 on the receiver while the receiver loops I2S out 1 back.
  chip::reg_write(0x276C, 1u << 31);
  chip::reg_write(0x2444, 1u << 14);
  EXPECT_EQ(chip::audio::source_of(Node::kInputFifo1), Node::kDecoder) << "FIFO 1 takes the decoder by default";
  EXPECT_EQ(chip::audio::source_of(Node::kI2sOut1), Node::kNone) << "a loop leads nowhere";
}

TEST_F(AudioModel, ARunningInputFifoWritesWhatItsReceiverHearsIntoItsElement) {
  element(kElement1, kBuffer);
  run_inputs();
  const std::vector<uint8_t> pins_c = frames(512, 1), pins_d = frames(64, 99);
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SD, pins_d.data(), 64), 0) << "the I2SD pins are not selected";
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, pins_c.data(), 512), 1) << "FIFO 2 takes the decoder";
  EXPECT_EQ(memory(kBuffer, 512), pins_c);
  EXPECT_EQ(pointer(kElement1), kBuffer + 512);
  EXPECT_EQ(chip::audio::fifo_level(1), 0u);

  // The second FIFO on the receiver too; its element takes the same frames.
  element(kElement2, kBuffer + kBufferBytes);
  set(0x276C, 1u << 14);
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, pins_c.data(), 256), 2);
  EXPECT_EQ(memory(kBuffer + 512, 256), std::vector<uint8_t>(pins_c.begin(), pins_c.begin() + 256));
  EXPECT_EQ(memory(kBuffer + kBufferBytes, 256), memory(kBuffer + 512, 256));

  // Powered down, the receiver hears nothing; loopback of I2S out 2 when
  // powered up again, fed upstream at the processor that output carries.
  set(0x2440, 1u << 27);
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, pins_c.data(), 16), 0);
  clear(0x2440, 1u << 27);
  set(0x2448, 1u << 14);
  set(0x265C, 1u << 18);
  EXPECT_EQ(chip::audio::feed(Node::kAp3, pins_d.data(), 64), 2);
  EXPECT_EQ(memory(kBuffer + 768, 64), pins_d);

  // A stopped input takes nothing.
  clear(0x240C, 1u << 13);
  clear(0x2648, 1u << 21);
  EXPECT_EQ(chip::audio::feed(Node::kAp3, pins_d.data(), 64), 0);
}

TEST_F(AudioModel, WhatTheElementCannotTakeWaitsAndOverflowRaisesBitTwo) {
  element(kElement1, kBuffer, 256);
  run_inputs();
  const std::vector<uint8_t> f = frames(2048, 5);
  // 256 bytes fill the element's buffer, 1024 wait, the rest are lost.
  chip::audio::feed(Node::kPinsI2SC, f.data(), 2048);
  EXPECT_EQ(memory(kBuffer, 256), std::vector<uint8_t>(f.begin(), f.begin() + 256));
  EXPECT_EQ(chip::audio::fifo_level(1), chip::audio::kFifoBytes);
  EXPECT_EQ(chip::audio::fifo_lost(1), 2048u - 256 - chip::audio::kFifoBytes);
  EXPECT_EQ(chip::reg_read(0x241C) & 0x4, 0x4u);
  chip::reg_write(0x241C, 0x4);
  EXPECT_EQ(chip::reg_read(0x241C) & 0x4, 0u) << "written alone to clear it";

  // Stopped, the FIFO is not drained while its element cannot take more...
  EXPECT_EQ(chip::reg_read(0x25DC) & (1u << 22), 0u) << "running";
  clear(0x240C, 1u << 13);
  EXPECT_EQ(chip::reg_read(0x25DC) & (1u << 22), 0u);
  // ...and drains into it once it can, the waiting bytes first.
  element(kElement1, kBuffer + 256, 2048);
  EXPECT_EQ(chip::reg_read(0x25DC) & (1u << 22), 1u << 22);
  EXPECT_EQ(memory(kBuffer + 256, chip::audio::kFifoBytes),
            std::vector<uint8_t>(f.begin() + 256, f.begin() + 256 + chip::audio::kFifoBytes));

  // FIFO 2: its reset empties it, and an empty stopped FIFO reads drained.
  element(kElement2, kBuffer, 128);
  set(0x276C, 1u << 14);
  chip::audio::feed(Node::kPinsI2SC, f.data(), 512);
  EXPECT_EQ(chip::audio::fifo_level(2), 384u);
  clear(0x2648, 1u << 21);
  clear(VyrSiEnableReg(kElement2), VyrSiElementBit(kElement2));
  EXPECT_EQ(chip::reg_read(0x2648) & (1u << 14), 0u);
  chip::reg_write(0x25E8, 1u << 4);
  EXPECT_EQ(chip::audio::fifo_level(2), 0u);
  EXPECT_EQ(chip::reg_read(0x2648) & (1u << 14), 1u << 14);
}

// An input FIFO writes the 16-bit stereo frames it hears in the sample format its stream's start set (0x240C bits
// 14-15 for FIFO 1, 0x2648 bits 18-19 for FIFO 2): 0 as they come, two samples a word; any other value a 32-bit word
// a sample, the sample in bits 31-16 (the decoder starts its FIFO with 2, the audio processor FIFO 2 with 3).
TEST_F(AudioModel, AnInputFifoWritesEachSampleAtItsFormatsWidth) {
  const uint32_t heard[3] = {0x80011234u, 0x7FFF0000u, 0x0001FFFFu};  // left sample low
  for (int input = 1; input <= 2; ++input) {
    for (uint32_t format = 0; format < 4; ++format) {
      for (uint32_t r : {0x240Cu, 0x2648u, 0x276Cu}) chip::reg_write(r, 0);  // both FIFOs hear the decoder
      element(kElement1, kBuffer);
      chip::reg_write(input == 1 ? 0x3420 : 0x3504, kElement1 << 24);
      if (input == 1) {
        chip::reg_write(0x240C, 1u << 13 | 1u << 31 | format << 14);
      } else {
        chip::reg_write(0x2648, 1u << 21 | 1u << 20 | format << 18);
      }
      std::vector<uint8_t> want;
      for (uint32_t f : heard) {
        const uint32_t words[2] = {(f & 0xFFFFu) << 16, f & 0xFFFF0000u};
        const uint32_t n = format == 0 ? 4 : 8;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(format == 0 ? &f : words);
        want.insert(want.end(), b, b + n);
      }
      ASSERT_EQ(chip::audio::feed(Node::kDecoder, heard, sizeof heard), 1) << "FIFO " << input;
      EXPECT_EQ(memory(kBuffer, static_cast<uint32_t>(want.size())), want) << "FIFO " << input << " format " << format;
      EXPECT_EQ(pointer(kElement1), kBuffer + want.size()) << "FIFO " << input << " format " << format;
      EXPECT_EQ(chip::audio::fifo_level(input), 0u);
    }
  }
}

TEST_F(AudioModel, WritesToTheBlockAreLoggedInOrder) {
  chip::audio::clear_writes();
  chip::reg_write(0x2404, 1u << 24);
  chip::reg_write(0x276C, 1u << 5);
  chip::reg_write(0x2404, 0);
  ASSERT_EQ(chip::audio::write_count(), 3u);
  EXPECT_EQ(chip::audio::write(0)->offset, 0x2404u);
  EXPECT_EQ(chip::audio::write(1)->value, 1u << 5);
  EXPECT_EQ(chip::audio::writes_to(0x2404), 2u);
  EXPECT_EQ(chip::audio::write(3), nullptr);
}

// ---- Outputs --------------------------------------------------------------------------------------

class AudioOutputs : public AudioModel {
 protected:
  void SetUp() override {
    AudioModel::SetUp();
    pc::clear_listeners();  // the outputs join the clock on their first FIFO
  }
  void TearDown() override {
    AudioModel::TearDown();
    pc::clear_listeners();
  }
  static std::vector<uint32_t> captured(chip::audio::Output o) {
    std::vector<uint32_t> v(chip::audio::kCaptureFrames);
    v.resize(chip::audio::captured(o, v.data(), chip::audio::kCaptureFrames));
    return v;
  }
};

TEST_F(AudioOutputs, EachOutputEmitsItsFifoAtItsRateAndADryFifoRaisesItsBit) {
  using chip::audio::Output;
  std::vector<uint8_t> bytes = frames(2000 * 4, 3);
  chip::audio::attach_fifo(2, Node::kDecoder);
  ASSERT_EQ(chip::audio::supply_fifo(2, bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  // Out 1 on DAC A at 48 kHz, out 2 through its pins at 32 kHz; both hear
  // the decoder (mixer 1 and mixer 2 pass it on).
  chip::reg_write(0x2770, 1u << 21);
  chip::reg_write(0x2798, 2u << 21);
  set(0x2784, 0xFu << 7);
  set(0x2448, 1u << 13);
  set(0x2444, 1u << 0);
  set(0x2448, 1u << 0);
  pc::advance(10000000);
  std::vector<uint32_t> one = captured(Output::kI2sOut1), two = captured(Output::kI2sOut2);
  ASSERT_EQ(one.size(), 480u);
  ASSERT_EQ(two.size(), 320u);
  EXPECT_EQ(std::memcmp(one.data(), bytes.data(), 480 * 4), 0);
  EXPECT_EQ(std::memcmp(two.data(), bytes.data(), 320 * 4), 0) << "each output gets the FIFO's frames";
  EXPECT_TRUE(captured(Output::kI2sOut3).empty()) << "the tertiary serializer is off";
  EXPECT_EQ(chip::reg_read(0x241C) & 0x78u, 0u);

  // DAC A muted: zeros; out 2 goes on. Then the FIFO runs dry: bit 6 for FIFO 2.
  chip::audio::clear_captures();
  set(0x2770, 1u << 0);
  pc::advance(10000000);
  EXPECT_EQ(captured(Output::kI2sOut1), std::vector<uint32_t>(480, 0));
  EXPECT_EQ(std::memcmp(captured(Output::kI2sOut2).data(), bytes.data() + 320 * 4, 320 * 4), 0);
  pc::advance(40000000);
  EXPECT_EQ(chip::reg_read(0x241C) & 0x78u, 0x40u);
  EXPECT_EQ(captured(Output::kI2sOut1).size(), 2000u - 480u) << "no more than the FIFO held";

  // An output whose source has no FIFO emits nothing.
  chip::audio::attach_fifo(2, Node::kNone);
  chip::audio::clear_captures();
  pc::advance(10000000);
  EXPECT_TRUE(captured(Output::kI2sOut1).empty());
}

// Input FIFO 2 routed from AP 2 (0x276C bit 13) takes AP 2's frames as an output that plays them emits them, once
// however many outputs play them (I2S out 1 and 3 both carry AP 2 here): its element gets the 480 frames of 10 ms at
// 48 kHz. Routed back to the decoder, it takes nothing of AP 2's.
TEST_F(AudioOutputs, AnInputFifoRoutedFromAProcessorTakesItsFramesOnceAsItsOutputsPlayThem) {
  using chip::audio::Output;
  const std::vector<uint8_t> bytes = frames(1000 * 4, 5);
  chip::audio::attach_fifo(1, Node::kAp2);
  ASSERT_EQ(chip::audio::supply_fifo(1, bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  element(kElement2, kBuffer);
  chip::reg_write(0x3504, kElement2 << 24);
  set(0x2648, 1u << 21 | 1u << 20);
  set(0x276C, 1u << 13 | 1u << 4);
  set(0x2404, 2u << 22);
  chip::reg_write(0x2770, 1u << 21);
  set(0x2784, 0xFu << 7);
  set(0x2444, 1u << 0);
  pc::advance(10000000);
  ASSERT_EQ(captured(Output::kI2sOut1).size(), 480u);
  ASSERT_EQ(captured(Output::kI2sOut3).size(), 480u) << "both outputs play AP 2";
  EXPECT_EQ(memory(kBuffer, 480 * 4), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 480 * 4));
  EXPECT_EQ(pointer(kElement2), kBuffer + 480 * 4) << "the frames once";
  EXPECT_EQ(chip::audio::fifo_level(2), 0u);

  clear(0x276C, 1u << 13);
  pc::advance(10000000);
  EXPECT_EQ(pointer(kElement2), kBuffer + 480 * 4) << "on the decoder it takes nothing of AP 2's";
}

// An audio processor reads its element at its PCM resolution (0x240C bits 3-2 for AP 2): 0 two 16-bit samples a word;
// any other value a 32-bit word a sample, of which bits 31-16 go on, the low bits (a wider sample's) cut (3, 16-bit
// unpacked, is what the decoder's input FIFO and the post-processing write). In four-channel mode each frame's first
// pair goes on. A read that ends inside a frame keeps its bytes for the next: the frames played are whole.
TEST_F(AudioOutputs, AProcessorReadsEachSampleAtItsResolutionsWidth) {
  using chip::audio::Output;
  constexpr uint32_t kWriter = 40, kReader = 41, kRingBytes = 0x10000, kFrames = 480;
  struct Case {
    uint32_t resolution;
    bool four;
  };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {3, true}};
  for (const Case& c : cases) {
    const uint32_t sample = c.resolution == 0 ? 2 : 4, channels = c.four ? 4 : 2;
    std::vector<uint32_t> want(kFrames);
    std::vector<uint8_t> ring;
    for (uint32_t i = 0; i < kFrames; ++i) {
      const uint32_t left = (i * 3 + 1) & 0xFFFF, right = (0x10000 - i * 5 - 7) & 0xFFFF;
      want[i] = left | right << 16;
      const uint32_t samples[4] = {left, right, 0x5555, 0x6666};
      for (uint32_t ch = 0; ch < channels; ++ch) {
        const uint32_t word = sample == 2 ? samples[ch] : samples[ch] << 16 | 0xA5;
        for (uint32_t b = 0; b < sample; ++b) ring.push_back(static_cast<uint8_t>(word >> (8 * b)));
      }
    }
    const auto bytes = static_cast<uint32_t>(ring.size());
    std::memcpy(chip::kernel_view(kBuffer, bytes), ring.data(), bytes);
    // The writer has written all but the last three bytes.
    auto written = [&](uint32_t n) {
      const uint32_t w[8] = {
          kBuffer + n, vyrsi::kC2S, kReader << 25 | vyrsi::kLinkEnable, kBuffer, kBuffer + kRingBytes, 0, 0, 0};
      chip::strmif::set_live(kWriter, w);
    };
    written(bytes - 3);
    const uint32_t r[8] = {kBuffer, 0, kWriter << 25 | vyrsi::kLinkEnable, kBuffer, kBuffer + kRingBytes, 0, 0, 0};
    chip::strmif::set_live(kReader, r);
    chip::reg_write(VyrSiEnableReg(kReader), VyrSiElementBit(kWriter) | VyrSiElementBit(kReader));
    chip::reg_write(0x342C, kReader << 8);                             // AP 2's element
    chip::reg_write(0x2404, 2u << 2 | 2u << 22);                       // FIFO B is AP 2's; the port A chain hears AP 2
    chip::reg_write(0x2768, c.four ? 1u << 26 : 0u);                   // four-channel mode
    chip::reg_write(0x240C, c.resolution << 2 | 1u << 28 | 1u << 20);  // FIFO B on, AP 2 runs
    chip::reg_write(0x2770, 1u << 21);                                 // DAC A at 48 kHz
    set(0x2784, 0xFu << 7);
    chip::audio::clear_captures();
    set(0x2444, 1u << 0);
    pc::advance(5000000);
    EXPECT_EQ(captured(Output::kI2sOut1).size(), kFrames / 2);
    written(bytes);
    pc::advance(5000000);
    EXPECT_EQ(captured(Output::kI2sOut1), want) << "resolution " << c.resolution << (c.four ? ", four channels" : "");
    EXPECT_EQ(chip::reg_read(0x241C) & 0x78u, 0u) << "no underflow";
    // Stopped, AP 2 leaves its FIFO, which empties as it is disabled.
    clear(0x2444, 1u << 0);
    chip::reg_write(0x240C, 0);
  }
}

// A processor reads its element as the outputs that play its FIFO consume it: what they emit at each run and the
// FIFO's window of 64 words beyond. A ring that software fills a little ahead of the sound (the post-processing's
// destination) is not overrun: after 10 ms at 48 kHz AP 2 has read 480 + 64 frames of it, not the FIFO's 32 KiB.
TEST_F(AudioOutputs, AProcessorReadsItsElementAsItsOutputsPlayIt) {
  using chip::audio::Output;
  constexpr uint32_t kReader = 41, kRingBytes = 0x10000;
  const std::vector<uint8_t> ring = frames(kRingBytes, 9);
  std::memcpy(chip::kernel_view(kBuffer, kRingBytes), ring.data(), kRingBytes);
  const uint32_t r[8] = {kBuffer, 0, 0, kBuffer, kBuffer + kRingBytes, 0, 0, 0};  // no writer bounds it
  chip::strmif::set_live(kReader, r);
  set(VyrSiEnableReg(kReader), VyrSiElementBit(kReader));
  chip::reg_write(0x342C, kReader << 8);
  chip::reg_write(0x2404, 2u << 2 | 2u << 22);
  chip::reg_write(0x240C, 1u << 28 | 1u << 20);
  EXPECT_EQ(pointer(kReader), kBuffer + 64 * 4) << "no output plays it yet: the FIFO's window";
  chip::reg_write(0x2770, 1u << 21);
  set(0x2784, 0xFu << 7);
  set(0x2444, 1u << 0);
  pc::advance(10000000);
  const std::vector<uint32_t> played = captured(Output::kI2sOut1);
  ASSERT_EQ(played.size(), 480u);
  EXPECT_EQ(std::memcmp(played.data(), ring.data(), 480 * 4), 0);
  EXPECT_EQ(pointer(kReader), kBuffer + (480 + 64) * 4);
  pc::advance(10000000);
  EXPECT_EQ(captured(Output::kI2sOut1).size(), 960u);
  EXPECT_EQ(pointer(kReader), kBuffer + (960 + 64) * 4);
  EXPECT_EQ(chip::reg_read(0x241C) & 0x78u, 0u) << "no underflow";
}

// A processor's FIFO disabled as the processor stops (its flush and reset) is empty: the 64 words it held beyond what
// its output had emitted are dropped, for an output that still runs (it hears nothing more: silence) as for one that
// stops at once and starts again at another rate, which then begins with the processor's new frames.
TEST_F(AudioOutputs, AProcessorsFifoDisabledDropsWhatItHeldBeyondItsOutput) {
  using chip::audio::Output;
  constexpr uint32_t kReader = 41, kRingBytes = 0x10000;
  struct Case {
    const char* what;
    uint64_t run_on_ns;  // the output runs on so long after the disable
  };
  const Case cases[] = {{"the output stops at once", 0}, {"the output runs on 5 ms", 5000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto play = [&](const std::vector<uint8_t>& ring, uint32_t rate_code) {
      std::memcpy(chip::kernel_view(kBuffer, kRingBytes), ring.data(), kRingBytes);
      const uint32_t r[8] = {kBuffer, 0, 0, kBuffer, kBuffer + kRingBytes, 0, 0, 0};
      chip::strmif::set_live(kReader, r);
      set(VyrSiEnableReg(kReader), VyrSiElementBit(kReader));
      chip::reg_write(0x342C, kReader << 8);
      chip::reg_write(0x2404, 2u << 2 | 2u << 22);   // FIFO B is AP 2's; the port A chain hears AP 2
      chip::reg_write(0x2770, rate_code << 21);      // DAC A's rate
      chip::reg_write(0x240C, 1u << 28 | 1u << 20);  // FIFO B on, AP 2 runs
      set(0x2784, 0xFu << 7);
      chip::audio::clear_captures();
      set(0x2444, 1u << 0);
    };
    const std::vector<uint8_t> first = frames(kRingBytes, 9), second = frames(kRingBytes, 200);
    play(first, 1);  // 48 kHz
    pc::advance(10000000);
    ASSERT_EQ(captured(Output::kI2sOut1).size(), 480u);
    ASSERT_EQ(pointer(kReader), kBuffer + (480 + 64) * 4) << "the FIFO holds 64 frames beyond the output";
    // AP 2 stops: its FIFO flushed and disabled, then the processor's run bit cleared.
    chip::audio::clear_captures();
    chip::reg_write(0x240C, 1u << 20);
    chip::reg_write(0x240C, 0);
    if (c.run_on_ns) pc::advance(c.run_on_ns);
    EXPECT_TRUE(captured(Output::kI2sOut1).empty()) << "nothing of what the FIFO held";
    clear(0x2444, 1u << 0);
    // Started again at 32 kHz on other frames: they come first.
    play(second, 2);
    pc::advance(10000000);
    const std::vector<uint32_t> played = captured(Output::kI2sOut1);
    ASSERT_EQ(played.size(), 320u);
    EXPECT_EQ(std::memcmp(played.data(), second.data(), 320 * 4), 0) << "the new frames from their first";
    clear(0x2444, 1u << 0);
    chip::reg_write(0x240C, 0);
  }
}

}  // namespace

// A processor reading a FIFO (its element linked to the element that writes it) stops at the write pointer: once the
// writer stands still the output plays what was written and then underflows, never the older data that still lies
// in the ring beyond the write pointer.
TEST_F(AudioOutputs, AProcessorWhoseFifoIsNoLongerWrittenPlaysNoOldData) {
  using chip::audio::Output;
  constexpr uint32_t kWriter = 40, kReader = 41, kRingBytes = 0x10000, kWritten = 480 * 4;
  const std::vector<uint8_t> ring = frames(kRingBytes, 11);  // an earlier lap's frames fill the whole ring
  std::memcpy(chip::kernel_view(kBuffer, kRingBytes), ring.data(), kRingBytes);
  const uint32_t w[8] = {kBuffer + kWritten, vyrsi::kC2S, kReader << 25 | vyrsi::kLinkEnable, kBuffer,
                         (kBuffer + kRingBytes) | vyrsi::kLoop};
  chip::strmif::set_live(kWriter, w);
  const uint32_t r[8] = {kBuffer, 0, kWriter << 25 | vyrsi::kLinkEnable, kBuffer,
                         (kBuffer + kRingBytes) | vyrsi::kLoop};
  chip::strmif::set_live(kReader, r);
  chip::reg_write(VyrSiEnableReg(kReader), VyrSiElementBit(kWriter) | VyrSiElementBit(kReader));
  chip::reg_write(0x342C, kReader << 8);        // AP 2's element
  chip::reg_write(0x2404, 2u << 2 | 2u << 22);  // FIFO B is AP 2's; the port A chain hears AP 2
  chip::reg_write(0x240C, 1u << 28 | 1u << 20);
  chip::reg_write(0x2770, 1u << 21);  // DAC A at 48 kHz
  set(0x2784, 0xFu << 7);
  set(0x2444, 1u << 0);
  for (int run = 0; run < 40; ++run) pc::advance(10000000);  // 400 ms: more than a lap of the ring at 48 kHz
  const std::vector<uint32_t> played = captured(Output::kI2sOut1);
  ASSERT_EQ(played.size(), 480u) << "the written frames, and nothing after them";
  EXPECT_EQ(std::memcmp(played.data(), ring.data(), kWritten), 0);
  EXPECT_EQ(pointer(kReader), kBuffer + kWritten) << "the reader stands at the write pointer";
  EXPECT_NE(chip::reg_read(0x241C) & 0x20u, 0u) << "FIFO B underflows";
}

// A looping element that software fills (the post-processing's destination) is read round and round whether or not
// it is refilled: while the set re-tunes nothing refills it, and the set mutes the mixer's stream pair meanwhile. A
// mixer with no pair in use passes the processor's frames on, and silence while that mute stands: no lap of old
// frames is heard, and the sound comes back with the unmute.
TEST_F(AudioOutputs, AMutedMixerWithNoPairInUsePassesSilenceAndMixer1ItsVolume) {
  using chip::audio::Output;
  constexpr uint32_t kReader = 41, kRingBytes = 0x10000;
  const std::vector<uint8_t> ring = frames(kRingBytes, 13);
  std::memcpy(chip::kernel_view(kBuffer, kRingBytes), ring.data(), kRingBytes);
  const uint32_t r[8] = {kBuffer, 0, 0, kBuffer, (kBuffer + kRingBytes) | vyrsi::kLoop};  // no writer bounds it
  chip::strmif::set_live(kReader, r);
  set(VyrSiEnableReg(kReader), VyrSiElementBit(kReader));
  chip::reg_write(0x342C, kReader << 8);
  chip::reg_write(0x26D4, 1u << 25);                       // the parallel path is AP 2
  chip::reg_write(0x2404, 2u << 2 | 1u << 24 | 0u << 22);  // FIFO B AP 2's; mixer 1 hears it, the port A chain mixer 1
  ASSERT_EQ(chip::audio::feeder(Node::kMixer1), Node::kAp2);
  chip::reg_write(0x240C, 1u << 28 | 1u << 20);
  chip::reg_write(0x2770, 1u << 21);
  set(0x2784, 0xFu << 7);
  set(0x2444, 1u << 0);
  pc::advance(10000000);
  std::vector<uint32_t> played = captured(Output::kI2sOut1);
  ASSERT_EQ(played.size(), 480u);
  EXPECT_EQ(std::memcmp(played.data(), ring.data(), 480 * 4), 0) << "unmuted, the mixer passes its input on";
  set(0x245C, 1u << 25 | 1u << 26);       // both pairs muted, as the set mutes channels 0-3
  for (int part = 0; part < 2; ++part) {  // 400 ms, past the ring's end and round again
    chip::audio::clear_captures();
    for (int run = 0; run < 20; ++run) pc::advance(10000000);
    played = captured(Output::kI2sOut1);
    ASSERT_EQ(played.size(), 9600u);
    EXPECT_EQ(std::count(played.begin(), played.end(), 0u), 9600) << "silence while muted";
  }
  EXPECT_LT(pointer(kReader), kBuffer + 16384u) << "AP 2 went round the ring meanwhile";
  clear(0x245C, 1u << 25 | 1u << 26);
  chip::audio::clear_captures();
  pc::advance(10000000);
  played = captured(Output::kI2sOut1);
  ASSERT_EQ(played.size(), 480u);
  EXPECT_EQ(std::count(played.begin(), played.end(), 0u), 0) << "the sound is back with the unmute";
  // Passing, mixer 1 plays its input at its stream pair's gains (the speakers' volume): a quarter on the left, three
  // quarters on the right, rounded as the summing mixer rounds.
  chip::reg_write(0x2454, 0);
  chip::reg_write(0x2458, 0x4000u | 0xC000u << 16);
  chip::audio::clear_captures();
  pc::advance(10000000);
  played = captured(Output::kI2sOut1);
  ASSERT_EQ(played.size(), 480u);
  const uint32_t start = pointer(kReader) - kBuffer - 480 * 4;
  auto scale = [](uint32_t f, int shift, int64_t gain) {
    const int64_t v = static_cast<int16_t>(f >> shift & 0xFFFF);
    return static_cast<uint16_t>(static_cast<int16_t>((v * gain + (int64_t{1} << 31)) >> 32));
  };
  for (uint32_t i = 0; i < 480; ++i) {
    uint32_t in = 0;
    std::memcpy(&in, ring.data() + (start + 4 * i) % kRingBytes, 4);
    const uint32_t want = scale(in, 0, 0x40000000) | uint32_t{scale(in, 16, 0xC0000000)} << 16;
    ASSERT_EQ(played[i], want) << "frame " << i;
  }
}
