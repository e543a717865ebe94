// The chip model's stream controller: descriptor RAM, the consumer on the
// manual clock and in real time, interrupt points, the stop handshake.

#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

constexpr uint64_t kUs = 1000ull;

class StreamModel : public chipmodeltest::ChipModelTest {
 protected:
  StreamModel() : ChipModelTest(true) {}
  // Writes a descriptor through the data and index registers.
  static void write_live(uint32_t e, const uint32_t* d) {
    for (uint32_t k = 0; k < 4; ++k) {
      chip::reg_write(VYR_SI_DESC_EVEN, d[2 * k]);
      chip::reg_write(VYR_SI_DESC_ODD, d[2 * k + 1]);
      chip::reg_write(VYR_SI_DESC_INDEX, e * 4 + k + VYR_SI_DESC_WRITE);
    }
  }
  static void read_live(uint32_t e, uint32_t* d) {
    for (uint32_t k = 0; k < 4; ++k) {
      chip::reg_write(VYR_SI_DESC_INDEX, e * 4 + k);
      d[2 * k] = chip::reg_read(VYR_SI_DESC_EVEN);
      d[2 * k + 1] = chip::reg_read(VYR_SI_DESC_ODD);
    }
  }
  static void enable(uint32_t e, bool on) {
    uint32_t r = VyrSiEnableReg(e), v = chip::reg_read(r);
    chip::reg_write(r, on ? v | VyrSiElementBit(e) : v & ~VyrSiElementBit(e));
  }
  // A descriptor over [start, start + length) linking to `next` (physical).
  static void make(uint32_t* d, uint32_t start, uint32_t length, uint32_t next, uint32_t flags) {
    std::memset(d, 0, 32);
    d[0] = start;
    d[3] = start;
    d[4] = (start + length) | flags;
    d[6] = next;
  }
};

// A FIFO: its write element (C2S) and its read element over one looping
// ring, linked to each other. The reader takes what the writer wrote, less
// the lag, across the ring's end, and never passes the writer.
TEST_F(StreamModel, AFifosReaderNeverPassesItsWriter) {
  constexpr uint32_t kRing = 0x100000, kSize = 1024, kWriter = 9, kReader = 10;
  uint32_t w[8], r[8];
  make(w, kRing, kSize, 0, vyrsi::kLoop);
  w[1] = vyrsi::kC2S;
  w[2] = kReader << 25 | vyrsi::kLinkEnable;
  make(r, kRing, kSize, 0, vyrsi::kLoop);
  r[2] = kWriter << 25 | vyrsi::kLinkEnable | 16;  // a lag of 16 bytes
  chip::strmif::set_live(kWriter, w);
  chip::strmif::set_live(kReader, r);
  enable(kWriter, true);
  enable(kReader, true);
  uint8_t in[2048], out[2048];
  for (uint32_t i = 0; i < sizeof in; ++i) in[i] = static_cast<uint8_t>(i * 13 + 7);
  uint32_t raise[4] = {};
  EXPECT_EQ(chip::strmif::read_client(kReader, out, 100, raise), 0u) << "nothing written yet";
  ASSERT_EQ(chip::strmif::write_client(kWriter, in, 600, raise), 600u);
  EXPECT_EQ(chip::strmif::read_client(kReader, out, 1000, raise), 584u) << "600 written, 16 held back";
  EXPECT_EQ(std::memcmp(out, in, 584), 0);
  EXPECT_EQ(chip::strmif::read_client(kReader, out, 1000, raise), 0u);
  // The writer goes round the ring's end; the reader follows it there.
  ASSERT_EQ(chip::strmif::write_client(kWriter, in + 600, 700, raise), 700u);
  EXPECT_EQ(chip::strmif::read_client(kReader, out, 2000, raise), 700u);
  EXPECT_EQ(std::memcmp(out, in + 584, 700), 0);
  chip::strmif::live(kReader, r);
  EXPECT_EQ(r[0], kRing + (600 + 700 - 16) % kSize);
  // An element of its own (no link) reads what is there.
  uint32_t plain[8];
  make(plain, kRing, kSize, 0, 0);
  chip::strmif::set_live(11, plain);
  enable(11, true);
  EXPECT_EQ(chip::strmif::read_client(11, out, 2000, raise), kSize) << "to its buffer's end";
}

// A reader that found its FIFO empty leaves a watch: the first change that may bring it input tells it, once.
TEST_F(StreamModel, AReaderThatFoundNothingIsToldOnceWhenInputMayCome) {
  constexpr uint32_t kRing = 0x100000, kSize = 1024, kWriter = 9, kReader = 10, kOther = 12;
  struct Case {
    const char* change;
    void (*make)(uint32_t* writer, uint32_t* reader);
    bool told;
  };
  const Case cases[] = {
      {"bytes written by the writer",
       [](uint32_t*, uint32_t*) {
         uint32_t raise[4] = {};
         const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         chip::strmif::write_client(kWriter, b, sizeof b, raise);
       },
       true},
      {"the writer's descriptor written",
       [](uint32_t* w, uint32_t*) {
         w[0] += 16;
         write_live(kWriter, w);
       },
       true},
      {"the reader's descriptor set", [](uint32_t*, uint32_t* r) { chip::strmif::set_live(kReader, r); }, true},
      {"the reader's enable off", [](uint32_t*, uint32_t*) { enable(kReader, false); }, true},
      {"another element written",
       [](uint32_t*, uint32_t*) {
         uint32_t d[8];
         make(d, kRing + 0x10000, kSize, 0, vyrsi::kLoop);
         write_live(kOther, d);
         enable(kOther, true);
         uint32_t raise[4] = {};
         const uint8_t b[4] = {};
         chip::strmif::write_client(kOther, b, sizeof b, raise);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    uint32_t w[8], r[8];
    make(w, kRing, kSize, 0, vyrsi::kLoop);
    w[1] = vyrsi::kC2S;
    w[2] = kReader << 25 | vyrsi::kLinkEnable;
    make(r, kRing, kSize, 0, vyrsi::kLoop);
    r[2] = kWriter << 25 | vyrsi::kLinkEnable;
    chip::strmif::set_live(kWriter, w);
    chip::strmif::set_live(kReader, r);
    enable(kWriter, true);
    enable(kReader, true);
    int told = 0;
    const auto notify = [](void* ctx) { ++*static_cast<int*>(ctx); };
    uint8_t out[64];
    uint32_t raise[4] = {};
    ASSERT_EQ(chip::strmif::read_client_or_watch(kReader, out, sizeof out, raise, notify, &told), 0u);
    ASSERT_TRUE(chip::strmif::watched(kReader));
    c.make(w, r);
    EXPECT_EQ(told, c.told ? 1 : 0);
    EXPECT_EQ(chip::strmif::watched(kReader), !c.told);
    c.make(w, r);
    EXPECT_EQ(told, c.told ? 1 : 0) << "told once: the watch ended";
    // With bytes to read, the read takes them and leaves no watch.
    enable(kReader, true);
    const uint8_t b[8] = {};
    ASSERT_EQ(chip::strmif::write_client(kWriter, b, sizeof b, raise), sizeof b);
    EXPECT_GT(chip::strmif::read_client_or_watch(kReader, out, sizeof out, raise, notify, &told), 0u);
    EXPECT_FALSE(chip::strmif::watched(kReader));
    enable(kOther, false);
  }
}

TEST_F(StreamModel, DescriptorRamPairsSelectAndWrite) {
  uint32_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8}, back[8] = {};
  write_live(127, d);
  read_live(127, back);
  EXPECT_EQ(std::memcmp(d, back, sizeof d), 0);
  read_live(126, back);
  EXPECT_EQ(back[0], 0u) << "other elements untouched";
  // The one-pair load of the lag and interrupt-point functions.
  chip::reg_write(VYR_SI_DESC_ODD, 0x33);
  chip::reg_write(VYR_SI_DESC_EVEN, 0x22);
  chip::reg_write(VYR_SI_DESC_INDEX, 127 * 4 + VYR_SI_DESC_LOAD + 1);
  chip::strmif::live(127, back);
  EXPECT_EQ(back[2], 0x22u);
  EXPECT_EQ(back[3], 0x33u);
  EXPECT_EQ(back[0], 1u);
}

TEST_F(StreamModel, TheConsumerFollowsNextTableAndRaisesInterruptPoints) {
  // Two descriptors in DRAM at 0x10000, buffers of 256 bytes at 0x20000 and
  // 0x20100; an interrupt point 16 bytes into the second.
  uint32_t d0[8], d1[8];
  make(d0, 0x20000, 256, 0x10040, vyrsi::kNextTable);
  make(d1, 0x20100, 256, 0x10000, vyrsi::kNextTable | vyrsi::kLimitAddr);
  d1[5] = 0x20110;
  std::memcpy(chip::kernel_view(0x10000, 32), d0, 32);
  std::memcpy(chip::kernel_view(0x10040, 32), d1, 32);
  write_live(3, d0);
  chip::strmif::set_rate(3, 1000000);
  pc::advance(100 * kUs);
  uint32_t live[8];
  read_live(3, live);
  EXPECT_EQ(live[0], 0x20000u) << "not enabled: it stands";
  enable(3, true);
  pc::advance(100 * kUs);
  read_live(3, live);
  EXPECT_EQ(live[0], 0x20064u);
  pc::advance((156 + 16) * kUs);
  EXPECT_EQ(chip::reg_peek(0x3400), 0u) << "the byte at the point has not gone by";
  pc::advance(1 * kUs);
  EXPECT_EQ(chip::reg_peek(0x3400), 1u << 3);
  EXPECT_EQ(chip::strmif::interrupt_points(3), 1u);
  chip::reg_write(0x3400, 1u << 3);  // write one to clear
  EXPECT_EQ(chip::reg_peek(0x3400), 0u);
  pc::advance(256 * kUs);  // round to the first descriptor again
  read_live(3, live);
  EXPECT_EQ(live[0], 0x20011u);
  enable(3, false);
  pc::advance(1000 * kUs);
  read_live(3, live);
  EXPECT_EQ(live[0], 0x20011u);
}

// Several packets' writes under one hold: each written as write_client
// writes it, in order; the call stops after the group whose writes passed an
// interrupt point, its bits for the caller, and the rest follows.
TEST_F(StreamModel, WritesOfARunStopAfterTheGroupThatPassedAnInterruptPoint) {
  constexpr uint32_t kBuffer = 0x30000, kSize = 256, kElement = 5;
  uint32_t d[8];
  make(d, kBuffer, kSize, 0, vyrsi::kLoop | vyrsi::kLimitAddr);
  d[5] = kBuffer + 100;  // the byte at 100 moves by in the second group
  chip::strmif::set_live(kElement, d);
  enable(kElement, true);
  uint8_t in[200];
  for (uint32_t i = 0; i < sizeof in; ++i) in[i] = static_cast<uint8_t>(i * 7 + 3);
  const chip::strmif::ClientWrite writes[] = {
      {kElement, in, 60, true},        // bytes 0-59
      {kElement, in + 60, 30, false},  // 60-89, the second group's first write
      {kElement, in + 90, 30, true},   // 90-119: passes the point
      {kElement, in + 120, 60, true},  // 120-179
      {kElement + 100, in, 60, true},  // no such element: nothing written
  };
  uint32_t raise[4] = {};
  ASSERT_EQ(chip::strmif::write_clients(writes, 5, raise), 3u) << "through the group that passed the point";
  EXPECT_EQ(raise[0], 1u << kElement);
  EXPECT_EQ(chip::strmif::interrupt_points(kElement), 1u);
  uint32_t rest[4] = {};
  ASSERT_EQ(chip::strmif::write_clients(writes + 3, 2, rest), 2u);
  EXPECT_EQ(rest[0] | rest[1] | rest[2] | rest[3], 0u);
  EXPECT_EQ(std::memcmp(chip::kernel_view(kBuffer, 180), in, 180), 0) << "every write in its order";
  uint32_t live[8];
  chip::strmif::live(kElement, live);
  EXPECT_EQ(live[0], kBuffer + 180);
}

TEST_F(StreamModel, LoopRepeatsAndTheEndWithoutALinkHolds) {
  uint32_t d[8];
  make(d, 0x30000, 128, 0, vyrsi::kLoop);
  write_live(40, d);
  enable(40, true);
  chip::strmif::set_rate(40, 1000000);
  pc::advance(300 * kUs);
  chip::strmif::live(40, d);
  EXPECT_EQ(d[0], 0x30000u + 300 % 128);
  make(d, 0x30000, 128, 0, 0);
  write_live(41, d);
  enable(41, true);
  chip::strmif::set_rate(41, 1000000);
  pc::advance(300 * kUs);
  chip::strmif::live(41, d);
  EXPECT_EQ(d[0], 0x30080u);
  // A link to where there is no memory: the element stops there too.
  make(d, 0x30000, 128, 0xF0000000u, vyrsi::kNextTable);
  write_live(42, d);
  enable(42, true);
  chip::strmif::set_rate(42, 1000000);
  pc::advance(300 * kUs);
  chip::strmif::live(42, d);
  EXPECT_EQ(d[0], 0x30080u);
}

TEST_F(StreamModel, TheStopHandshakeRisesAfterItsDelayOrNever) {
  chip::strmif::set_stop_handshake_delay(2000 * kUs);
  chip::reg_write(VYR_SI_STOP_HANDSHAKE, 3 * 4);
  EXPECT_EQ(chip::strmif::stop_requests(), 0u);
  chip::reg_write(VYR_SI_STOP_HANDSHAKE, 3 * 4 + 1);
  EXPECT_EQ(chip::strmif::stop_requests(), 1u);
  EXPECT_EQ(chip::reg_read(VYR_SI_STOP_HANDSHAKE) & 2u, 0u);
  pc::advance(2000 * kUs);
  EXPECT_EQ(chip::reg_read(VYR_SI_STOP_HANDSHAKE) & 2u, 2u);
  EXPECT_EQ(chip::strmif::stop_polls(), 2u);
  chip::strmif::set_stop_handshake_delay(chip::strmif::kNever);
  chip::reg_write(VYR_SI_STOP_HANDSHAKE, 3 * 1024 + 256);
  pc::advance(1000000 * kUs);
  EXPECT_EQ(chip::reg_read(VYR_SI_STOP_HANDSHAKE) & (1u << 9), 0u);
  chip::reg_write(VYR_SI_CLIENT_RESET_REG, 1u << 5);
  chip::reg_write(VYR_SI_CLIENT_RESET_REG, 0);
  EXPECT_EQ(chip::strmif::client_resets_seen(), 1u << 5);
}

TEST_F(StreamModel, InRealTimeAThreadMovesTheConsumer) {
  pc::use_real();
  uint32_t d[8];
  make(d, 0x30000, 0x100000, 0, 0);
  write_live(50, d);
  enable(50, true);
  chip::strmif::set_rate(50, 100000000);
  EXPECT_TRUE(vyrtest::wait_until(
      [&] {
        chip::strmif::live(50, d);
        return d[0] > 0x30000;
      },
      "the consumer's move", [&] { return std::to_string(d[0]); }));
  EXPECT_GT(d[0], 0x30000u);
}

}  // namespace
