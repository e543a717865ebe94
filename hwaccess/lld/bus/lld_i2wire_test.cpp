// The 2-wire slave interface through the device node, fed by an outside
// bus master (the test, through the chip model).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/i2wire_model.h"

namespace {

using bustest::req28;
using bustest::word;
using vyrtest::TestMachine;

constexpr uint32_t k2w = VYRHWIOC_I2WIRE;

uint32_t open_slave(int fd, uint32_t address = 0x42) {
  return static_cast<uint32_t>(req28(fd, k2w, LLD_2WIRE_OPEN, {0, address, 0}));
}

// Reads with the count in and out: the result word, the bytes delivered in *count.
int32_t read_words(int fd, uint32_t handle, std::vector<uint16_t>* words, uint32_t* count, bool wait,
                   int* answer = nullptr) {
  return req28(fd, k2w, LLD_2WIRE_READ, {handle, word(words->data()), word(count), wait ? 1u : 0u}, answer);
}

class TwoWire : public vyrtest::DeviceTest {
 protected:
  void SetUp() override { boot(); }
};

TEST_F(TwoWire, OpenSetsTheSlaveUpWithEightByteRegions) {
  uint32_t h = open_slave(fd_, 0x10000);  // no address in the low 16 bits: 0x80
  ASSERT_NE(h, 0u);
  EXPECT_EQ(chip::reg_peek(0xC30), 0x80u);
  EXPECT_EQ(chip::reg_peek(0xC8C), 0x800009A8u);
  EXPECT_EQ(chip::reg_peek(0xC3C) & 0x940000u, 0x940000u);
  EXPECT_EQ(chip::reg_peek(0xC48), 0x0F08'0700u) << "regions 0 and 1";
  EXPECT_EQ(chip::reg_peek(0xC84), 0xFFF8'F7F0u) << "regions 30 and 31";
  EXPECT_EQ(open_slave(fd_), 0u) << "already open";
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_NOP, {}), 0);
  EXPECT_EQ(req28(fd_, k2w, 0, {h}), 1);
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_CLOSE, {h + 256}), 1);
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_CLOSE, {h}), 0);
  EXPECT_EQ(chip::reg_peek(0xC8C) & 0x80000000u, 0u);
}

TEST_F(TwoWire, AWriteIsCutToItsRegion) {
  uint32_t h = open_slave(fd_);
  std::vector<uint8_t> data(12);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  uint8_t count = 12;
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_WRITE, {h, 1, word(data.data()), word(&count)}), 0);
  EXPECT_EQ(count, 8) << "region 1 holds bytes 8 to 15";
  uint8_t ram[10];
  chip::i2wire::master_read(8, ram, sizeof ram);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ram[i], 0xA0 + i);
  EXPECT_EQ(ram[8], 0) << "region 2 untouched";
  // A region of its own, and regions that cannot be.
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_SET_REGION, {h, 3, 0x40, 0x42}), 0);
  count = 5;
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_WRITE, {h, 3, word(data.data()), word(&count)}), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_SET_REGION, {h, 3, 0x42, 0x40}), 1) << "ends before it starts";
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_SET_REGION, {h, 3, 0x40, 0x100}), 1) << "past the RAM";
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_SET_REGION, {h, 40, 0, 1}), 0) << "no such region: nothing changes";
  EXPECT_EQ(req28(fd_, k2w, LLD_2WIRE_WRITE, {h, 40, word(data.data()), word(&count)}), 1);
}

TEST_F(TwoWire, ReadsDeliverWholeWords) {
  uint32_t h = open_slave(fd_);
  std::vector<uint16_t> words(8, 0xEEEE);
  uint32_t count = 8;
  EXPECT_EQ(read_words(fd_, h, &words, &count, false), 0);
  EXPECT_EQ(count, 0u) << "nothing there, no waiting";
  const uint16_t sent[3] = {0x1111, 0x2222, 0x3333};
  ASSERT_EQ(chip::i2wire::master_write(sent, 3), 3);
  count = 5;  // two and a half words
  EXPECT_EQ(read_words(fd_, h, &words, &count, false), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(words[0], 0x1111);
  EXPECT_EQ(words[1], 0x2222);
  EXPECT_EQ(words[2], 0xEEEE);
  count = 16;
  EXPECT_EQ(read_words(fd_, h, &words, &count, false), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(words[0], 0x3333);
  // A waiting reader gets the words that come.
  count = 4;
  int32_t r = -1;
  std::thread reader([&] { r = read_words(fd_, h, &words, &count, true); });
  const uint16_t later[2] = {0x4444, 0x5555};
  chip::i2wire::master_write(later, 2);
  reader.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(words[0], 0x4444);
  EXPECT_EQ(words[1], 0x5555);
}

TEST_F(TwoWire, AFullRingLosesNoUnreadWord) {
  uint32_t h = open_slave(fd_);
  std::vector<uint16_t> sent(1100);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint16_t>(0x1000 + i);
  ASSERT_EQ(chip::i2wire::master_write(sent.data(), static_cast<int>(sent.size())), 1100);
  EXPECT_EQ(chip::i2wire::pending(), 0) << "the interrupt emptied the FIFO";
  EXPECT_EQ(lld_2wire_dropped_words(), 1100u - (LLD_2WIRE_RING_WORDS - 1));
  std::vector<uint16_t> got, chunk(2048);
  for (int i = 0; i < 4; ++i) {
    uint32_t count = static_cast<uint32_t>(chunk.size() * 2);
    ASSERT_EQ(read_words(fd_, h, &chunk, &count, false), 0);
    got.insert(got.end(), chunk.begin(), chunk.begin() + count / 2);
  }
  ASSERT_EQ(got.size(), LLD_2WIRE_RING_WORDS - 1);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], sent[i]) << i;
  // The ring takes words again once read.
  ASSERT_EQ(chip::i2wire::master_write(sent.data(), 1), 1);
  uint32_t count = 2;
  EXPECT_EQ(read_words(fd_, h, &chunk, &count, false), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(chunk[0], sent[0]);
}

TEST_F(TwoWire, OnlyTheOwnerUsesTheInterfaceUntilItsProcessEnds) {
  bustest::Forked owner([](bustest::Forked& self) {
    int fd = bustest::open_device();
    self.send(open_slave(fd));
    self.receive_or(0);
    return 0;  // ends without closing
  });
  uint32_t h = owner.receive_or(0);
  ASSERT_NE(h, 0u);
  bustest::Forked other([h](bustest::Forked&) {
    int fd = bustest::open_device();
    if (open_slave(fd) != 0) return 1;
    uint8_t data[4] = {1, 2, 3, 4}, count = 4;
    if (req28(fd, k2w, LLD_2WIRE_WRITE, {h, 0, word(data), word(&count)}) != 1) return 2;
    uint32_t n = 4;
    uint16_t w[2];
    if (req28(fd, k2w, LLD_2WIRE_READ, {h, word(w), word(&n), 0}) != 1) return 3;
    if (req28(fd, k2w, LLD_2WIRE_SET_REGION, {h, 0, 0, 3}) != 1) return 4;
    if (req28(fd, k2w, LLD_2WIRE_CLOSE, {h}) != 1) return 5;
    return 0;
  });
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(open_slave(fd_), 0u) << "still owned";
  owner.send(1);
  EXPECT_EQ(owner.wait(), 0);
  hk_reap_dead_processes();
  EXPECT_NE(open_slave(fd_), 0u) << "free once its owner has ended";
}

}  // namespace
