// The speakers' recording: what the speakers' I2S output plays goes into
// host/speakers.wav as it sounds, silence where its FIFO ran dry, from this
// process and from a forked child moving the clock; a new rate starts the
// file afresh and keeps what it held as the next numbered file.
#include "platform/board/speakers.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

class Speakers : public boardtest::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    pc::use_manual();
  }
  static void set(uint32_t reg, uint32_t bits) { chip::reg_write(reg, chip::reg_read(reg) | bits); }
  // I2S out 1 on DAC A at `rate_code` (0 44.1 kHz, 1 48 kHz), hearing the
  // decoder through mixer 1 and the port A chain, FIFO 2 attached to it.
  static void play(uint32_t rate_code) {
    chip::audio::attach_fifo(2, chip::audio::Node::kDecoder);
    chip::reg_write(0x2770, rate_code << 21);
    set(0x2784, 0xFu << 7);
    set(0x2444, 1u << 0);
  }
  std::vector<uint8_t> file(const char* path = "/host/speakers.wav") const {
    std::ifstream f(host(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  static uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
  }
};

TEST_F(Speakers, TheSpeakersOutputGoesIntoSpeakersWavAsItSoundsWithSilenceWhereItsFifoRanDry) {
  EXPECT_EQ(board::speakers_file(), host("/host/speakers.wav"));
  ASSERT_EQ(file().size(), 44u) << "an empty file at power-on";
  std::vector<uint32_t> tone(2000);
  for (uint32_t i = 0; i < tone.size(); ++i) tone[i] = (i * 37u) | (0xFFFFu - i) << 16;
  play(1);
  ASSERT_EQ(chip::audio::supply_fifo(2, tone.data(), static_cast<uint32_t>(tone.size() * 4)), tone.size() * 4);
  pc::advance(100 * kMs);
  std::vector<uint8_t> w = file();
  ASSERT_EQ(w.size(), 44u + 4800u * 4) << "100 ms at 48 kHz";
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(u32(w, 4), w.size() - 8);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(w, 20), 1u | 2u << 16) << "PCM, two channels";
  EXPECT_EQ(u32(w, 24), 48000u);
  EXPECT_EQ(u32(w, 28), 48000u * 4);
  EXPECT_EQ(u32(w, 32), 4u | 16u << 16) << "4-byte frames of 16-bit samples";
  EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
  EXPECT_EQ(u32(w, 40), 4800u * 4);
  for (uint32_t i = 0; i < 4800; ++i) {
    ASSERT_EQ(u32(w, 44 + 4 * i), i < tone.size() ? tone[i] : 0u) << i;
  }

  // A forked child moves the clock 10 ms: its frames follow in the file.
  ASSERT_EQ(chip::audio::supply_fifo(2, tone.data(), 480 * 4), 480u * 4);
  const int status = vyrtest::run_in_child_status([] {
    pc::advance(10 * kMs);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  w = file();
  ASSERT_EQ(w.size(), 44u + 5280u * 4);
  EXPECT_EQ(u32(w, 40), 5280u * 4) << "the child's header counts every frame";
  for (uint32_t i = 0; i < 480; ++i) ASSERT_EQ(u32(w, 44 + 4 * (4800 + i)), tone[i]) << i;

  // The output goes to 44.1 kHz: the file starts afresh at that rate, and
  // what it held at 48 kHz is kept whole as speakers-1.wav.
  const std::vector<uint8_t> at48 = file();
  chip::reg_write(0x2770, (chip::reg_read(0x2770) & ~(7u << 21)) | 0u << 21);
  pc::advance(100 * kMs);
  w = file();
  EXPECT_EQ(u32(w, 24), 44100u);
  EXPECT_EQ(w.size(), 44u + 4410u * 4) << "100 ms at 44.1 kHz, silence";
  EXPECT_EQ(file("/host/speakers-1.wav"), at48);
  // And back to 48 kHz: the 44.1 kHz part is the next file.
  const std::vector<uint8_t> at44 = file();
  chip::reg_write(0x2770, (chip::reg_read(0x2770) & ~(7u << 21)) | 1u << 21);
  pc::advance(10 * kMs);
  EXPECT_EQ(file("/host/speakers-2.wav"), at44);
  EXPECT_EQ(file("/host/speakers-1.wav"), at48);
  EXPECT_EQ(u32(file(), 24), 48000u);
  // A new power-on starts without the numbered files of the last one.
  board::speakers_power_off();
  ASSERT_EQ(board::speakers_power_on(), 0);
  EXPECT_FALSE(std::ifstream(host("/host/speakers-1.wav")).good());
  EXPECT_FALSE(std::ifstream(host("/host/speakers-2.wav")).good());
}

// A long run: the recording goes on past 2 GiB (64-bit offsets) and stops
// with one line where a WAVE file ends (its 32-bit size), the file whole.
TEST_F(Speakers, TheRecordingGoesPastTwoGibAndStopsWithALineAtTheWaveLimit) {
  play(1);
  pc::advance(10 * kMs);
  ASSERT_EQ(file().size(), 44u + 480u * 4);
  auto header_data = [this] {
    uint8_t h[44] = {};
    const int fd = ::open(host("/host/speakers.wav").c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC);
    const bool read = fd >= 0 && ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    if (fd >= 0) ::close(fd);
    return read ? u32(std::vector<uint8_t>(h, h + sizeof h), 40) : 0u;
  };
  struct Case {
    uint64_t size;  // the file's size before 10 ms more play (sparse)
    bool grows;
  } cases[] = {
      {(1ull << 31) - 1000, true},              // across 2 GiB
      {44 + 0xFFFFFFFFull - 36 - 1000, false},  // at the format's end
  };
  for (const Case& c : cases) {
    std::filesystem::resize_file(host("/host/speakers.wav"), c.size);
    testing::internal::CaptureStderr();
    pc::advance(10 * kMs);
    pc::advance(10 * kMs);
    const std::string said = testing::internal::GetCapturedStderr();
    const uint64_t size = std::filesystem::file_size(host("/host/speakers.wav"));
    if (c.grows) {
      EXPECT_EQ(size, c.size + 2 * 480 * 4);
      EXPECT_EQ(header_data(), static_cast<uint32_t>(size - 44));
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(said,
                "board: /host/speakers.wav holds the 4 GiB a WAVE file can: the speakers are no longer recorded\n")
          << "one line";
    }
  }
}

}  // namespace
