// I2C bus controllers through the device node: port set-up, chunking,
// devices on the bus, a lost interrupt, and ports shared by processes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/i2c_eeprom_model.h"
#include "platform/chip/models/buses/i2c_expander_model.h"
#include "platform/chip/models/buses/i2c_model.h"

namespace {

using bustest::req28;
using bustest::word;
using vyrtest::TestMachine;

// Sends request records to the device node and then looks at the chip models behind it, so that
// both the answer and its effect on registers, chunks and bus devices are checked. Each test boots
// the machine and opens a port, and the handle goes into the requests that follow. Open answers a
// handle or 0; the other sub-operations answer 0 for done and 1 for refused or failed. The last
// two tests let a second thread and a second process compete for a port.
constexpr uint32_t kI2c = VYRHWIOC_I2C;

uint32_t open_port(int fd, uint32_t port, uint32_t rate, uint32_t timeout = 500) {
  return static_cast<uint32_t>(req28(fd, kI2c, LLD_I2C_OPEN, {0, port, rate, timeout}));
}
// Address info with one address byte: the device's bus address.
uint32_t device(uint8_t bus_address) { return 0x01000000u | bus_address; }

int32_t write_bytes(int fd, uint32_t handle, uint32_t ai, const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
  return req28(fd, kI2c, LLD_I2C_WRITE, {handle, ai, word(bytes.data()), static_cast<uint32_t>(bytes.size()), flags});
}
// The vector's size is the length asked for, so the caller sizes it beforehand.
int32_t read_bytes(int fd, uint32_t handle, uint32_t ai, std::vector<uint8_t>* bytes, uint32_t flags = 0) {
  return req28(fd, kI2c, LLD_I2C_READ, {handle, ai, word(bytes->data()), static_cast<uint32_t>(bytes->size()), flags});
}

class I2c : public vyrtest::DeviceTest {
 protected:
  void boot(const vyrtest::MachineOptions& o = vyrtest::MachineOptions()) { DeviceTest::boot(o); }
};

TEST_F(I2c, OpenSetsThePrescalerAndTheTimeOutCount) {
  boot();
  // 198 MHz / (4 x 100 kHz) = 495: 23 x 23 = 529 is the first square above.
  uint32_t h = open_port(fd_, 1, 100000, 100);
  EXPECT_EQ(h, 0x101u);
  EXPECT_EQ(chip::reg_peek(0x9C) >> 16, 23u | 23u << 8);
  EXPECT_EQ(chip::reg_peek(0xA0) >> 24, 100000u * 100 / 64000);
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_CLOSE, {h}), 0);
  // A time-out beyond the eight-bit count gets the longest count (it wrapped
  // modulo 256: 100 kHz and 500 would have given 13).
  h = open_port(fd_, 1, 100000, 500);
  EXPECT_EQ(chip::reg_peek(0xA0) >> 24, 255u);
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_CLOSE, {h}), 0);
}

TEST_F(I2c, ValuesOutOfRangeAreRefusedBeforeAnyTransfer) {
  boot();
  // Every row spoils one field of a valid open. A quarter of 198 MHz is 49.5 MHz, so 50 MHz is
  // just too fast, and 500 Hz is below the roughly 760 Hz the prescaler can reach.
  const struct {
    const char* what;
    uint32_t chip, port, rate;
  } opens[] = {
      {"another chip", 1, 0, 100000},
      {"port 4", 0, 4, 100000},
      {"no clock", 0, 0, 0},
      {"above a quarter of the memory clock", 0, 0, 50000000},
      {"below what the prescaler reaches", 0, 0, 500},
  };
  for (const auto& o : opens) EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_OPEN, {o.chip, o.port, o.rate, 500}), 0) << o.what;
  uint32_t h = open_port(fd_, 0, 100000);
  ASSERT_EQ(h, 1u);
  std::vector<uint8_t> bytes(8, 0x55);
  // Taken before the refused transfers, so that an unchanged count afterwards shows that none of
  // them started a chunk.
  uint32_t chunks = chip::i2c::chunks(0);
  // The first four rows spoil the address count or the length, the last two the handle: 0x201
  // would be port 2, which nobody opened, and 0x102 has a low byte of 2 where a handle carries 1.
  const struct {
    const char* what;
    uint32_t handle, ai, length;
  } transfers[] = {
      {"no address bytes", h, 0x000000AE, 8},
      {"four address bytes", h, 0x040000AE, 8},
      {"nothing to send", h, device(0xAE), 0},
      {"more than a request takes", h, device(0xAE), LLD_I2C_MAX_LENGTH + 1},
      {"a handle of another port", 0x201, device(0xAE), 8},
      {"a handle that is no handle", 0x102, device(0xAE), 8},
  };
  for (const auto& t : transfers) {
    EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_WRITE, {t.handle, t.ai, word(bytes.data()), t.length, 0}), 1) << t.what;
    EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_READ, {t.handle, t.ai, word(bytes.data()), t.length, 0}), 1) << t.what;
  }
  EXPECT_EQ(chip::i2c::chunks(0), chunks) << "nothing reached the bus";
  EXPECT_EQ(req28(fd_, kI2c, 6, {h}), 1);
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_INIT, {123}), 0);
}

TEST_F(I2c, SixtyBytesGoAsTwentyEightTwentyEightAndFour) {
  boot();
  uint32_t h = open_port(fd_, 0, 100000);
  std::vector<uint8_t> bytes(60);
  bytes[0] = 0;  // the expander's first register, then its values (eight registers, wrapping)
  for (size_t i = 1; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), bytes), 0);
  chip::i2c::I2cChunk c[3];
  ASSERT_EQ(chip::i2c::last_chunks(0, c, 3), 3);
  // The address goes out only with the start condition, so the later chunks have no address bytes.
  // Only the last one stops, which keeps the 60 bytes a single transaction.
  const struct {
    uint8_t data, address;
    bool start, stop;
  } expect[] = {{28, 1, true, false}, {28, 0, false, false}, {4, 0, false, true}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c[i].data_bytes, expect[i].data) << i;
    EXPECT_EQ(c[i].address_bytes, expect[i].address) << i;
    EXPECT_EQ(c[i].start, expect[i].start) << i;
    EXPECT_EQ(c[i].stop, expect[i].stop) << i;
    EXPECT_EQ(c[i].device, chip::i2c_expander::kExpanderPanelAddress);
  }
  EXPECT_EQ(chip::i2c_expander::writes(chip::i2c_expander::kExpanderPanelAddress), 59u);
  // Register n holds the last value written to it: 57 values after the
  // register byte wrap 7 times round the eight registers.
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 2), 59);
}

TEST_F(I2c, AnAbsentAddressAnswersOneAndTheBusGoesOn) {
  boot();
  uint32_t h = open_port(fd_, 0, 100000);
  std::vector<uint8_t> bytes = {0x01, 0x5F};
  // The low bit of an address byte is the direction, so 0xA0 here and 0xA1 below try the same
  // absent device for writing and for reading.
  EXPECT_EQ(write_bytes(fd_, h, device(0xA0), bytes), 1);
  std::vector<uint8_t> in(2);
  EXPECT_EQ(read_bytes(fd_, h, device(0xA1), &in), 1);
  EXPECT_EQ(write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), bytes), 0);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 1), 0x5F);
  // Reading back: the register number without stop, then a read.
  std::vector<uint8_t> reg = {0x01};
  ASSERT_EQ(write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), reg, LLD_I2C_NO_STOP), 0);
  // The address byte is sent as given, so the caller sets the read bit. The write before it held
  // back its stop, and the register number it sent is where this read begins.
  ASSERT_EQ(read_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress | 1), &in), 0);
  EXPECT_EQ(in[0], 0x5F);
}

TEST_F(I2c, ALostInterruptTimesOutAndTheNextCallerIsServed) {
  boot(bustest::manual_clock());
  uint32_t h = open_port(fd_, 0, 100000);
  std::vector<uint8_t> bytes = {0x02, 0x11};
  chip::i2c::lose_next_interrupt(0);
  // -1 stands for a call that never answered: with either left at -1, the sum checked below could
  // not reach 1.
  int32_t lost = -1, next = -1;
  std::thread waiting_for_the_port;
  uint64_t waited = bustest::advance_until_done(
      [&] {
        // The second caller starts while the first one hangs on the port.
        waiting_for_the_port =
            std::thread([&] { next = write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), bytes); });
        lost = write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), bytes);
        waiting_for_the_port.join();
      },
      10 * bustest::kMs);
  // Which thread gets the port first is not fixed, so only the sum is checked: one failure (1) and
  // one success (0).
  EXPECT_EQ(lost + next, 1) << "one of the two lost its interrupt, the other was served";
  // The limit in ticks, at 10 ms each: the lost call has to wait out the whole chunk limit.
  EXPECT_GE(waited, static_cast<uint64_t>(LLD_I2C_CHUNK_TICKS) * 10 * bustest::kMs);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 2), 0x11);
  // And the port serves the next request at once.
  EXPECT_EQ(write_bytes(fd_, h, device(chip::i2c_expander::kExpanderPanelAddress), {0x03, 0x22}), 0);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 3), 0x22);
}

TEST_F(I2c, ProcessesShareAPortAtOneClockAndAnEndingProcessLetsGo) {
  boot();
  bustest::Forked child([](bustest::Forked& self) {
    int fd = bustest::open_device();
    uint32_t h = open_port(fd, 1, 100000);
    self.send(h);
    self.receive_or(0);  // the parent has opened too
    return 0;            // ends holding its slot
  });
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.receive_or(0), 0x101u);
  EXPECT_EQ(open_port(fd_, 1, 400000), 0u) << "another clock";
  EXPECT_EQ(open_port(fd_, 1, 100000), 0x101u) << "the same clock, the same handle";
  child.send(1);
  EXPECT_EQ(child.wait(), 0);
  // The child's slot is given back when the dead process is reaped. Without this the port would
  // still count as held, and the new clock below would be refused.
  hk_reap_dead_processes();
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_CLOSE, {0x101}), 0);
  EXPECT_EQ(open_port(fd_, 1, 400000), 0x101u) << "nobody holds the port: a new clock";
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_CLOSE, {0x101}), 0);
  EXPECT_EQ(req28(fd_, kI2c, LLD_I2C_CLOSE, {0x101}), 1) << "closed";
}

}  // namespace
