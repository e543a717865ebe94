// The demodulator model behind the port: the processor and its microcode
// start, the mailbox and its services, the TD1636F on the demodulator's
// I2C bus and reception of the RF environment on the manual clock.
#include "platform/chip/models/frontend/demod_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip::demod;

// Drives the demodulator model as a driver would, through the one port register, and checks what
// comes back there or through peek. Each service follows one path: argument bytes, the post, the
// status read, then the release that frees the mailbox. A test that needs the microcode calls boot
// first, then tunes with service 2, writes the enable and moves the manual clock until lock. The
// helpers are static because the state they act on is the chip model's, not the fixture's.
class DemodModel : public chipmodeltest::ChipModelTest {
 protected:
  DemodModel() : ChipModelTest(true) {}

  // The address lands in bits 8-23 and the byte in bits 0-7: put(0xF090, 0x80) writes 0x80F09080.
  static void put(uint32_t address, uint8_t value) { chip::reg_write(kPortReg, kWriteByte | address << 8 | value); }
  // Sets the pointer before the read because every port read moves it on; two calls for one
  // address therefore read the same register.
  static uint8_t get(uint32_t address) {
    chip::reg_write(kPortReg, kSetReadPointer | address << 8);
    return static_cast<uint8_t>(chip::reg_read(kPortReg));
  }
  // Posts a service with its arguments; answers its completion status.
  static uint8_t post(uint32_t service, std::vector<uint8_t> args) {
    // The arguments go first, since the write of the service register runs the service at once
    // with whatever the argument registers then hold.
    for (size_t i = 0; i < args.size(); ++i) put(kRegArguments + static_cast<uint32_t>(i), args[i]);
    put(kRegService, static_cast<uint8_t>(0x80 | service));
    // If the processor did not take the post, this is whatever the register held before: 0, or the
    // status of an earlier request that was not released.
    return get(service == 11 ? kRegStatusVsbCapture : service == 9 || service == 23 ? kRegStatusCapture : kRegStatus);
  }
  // Must name the service just posted, so that the 0 reaches its own status register; until then
  // the mailbox takes no further post.
  static void release(uint32_t service) {
    put(service == 11 ? kRegStatusVsbCapture : service == 9 || service == 23 ? kRegStatusCapture : kRegStatus, 0);
  }
  // Downloads a program and starts it as the driver does, with the
  // program's check value or another.
  static uint8_t boot(const std::vector<uint8_t>& program, int check = -1) {
    // Bit 6 alone holds the processor and makes it forget its microcode, so boot also works as a
    // restart. The program is written while it is held, and the later 0x00 lets the boot code
    // serve service 60.
    put(kRegProcessor, 0x40);
    for (size_t i = 0; i < program.size(); ++i) put(static_cast<uint32_t>(i), program[i]);
    put(kRegProcessor, 0x00);
    uint16_t crc =
        check >= 0 ? static_cast<uint16_t>(check) : program_crc(program.data(), static_cast<uint32_t>(program.size()));
    uint32_t n = static_cast<uint32_t>(program.size());
    // Size and check value go most significant byte first: 1000 bytes are sent as 0x03, 0xE8.
    uint8_t status = post(60, {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), static_cast<uint8_t>(crc >> 8),
                               static_cast<uint8_t>(crc)});
    release(60);
    return status;
  }
  static std::vector<uint8_t> program() {
    std::vector<uint8_t> p(1000);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
    return p;
  }
  // The default AGC has two different bytes, so a swapped byte order would show. An SNR of 250 is
  // 25.0 dB.
  static chip::rf::RfSource source(uint32_t hz, uint32_t format, uint32_t snr = 250, uint16_t agc = 0x1234) {
    chip::rf::RfSource s = {};
    s.frequency_hz = hz;
    s.format = format;
    std::strcpy(s.ts_file, "atsc.ts");
    s.snr_tenths_db = snr;
    s.agc = agc;
    return s;
  }
};

TEST_F(DemodModel, TheBootCodeStartsAMatchingProgramOnly) {
  EXPECT_EQ(processor(), Processor::kBoot) << "power-on: released, no microcode";
  EXPECT_EQ(post(1, {0xF0, 0x24, 3}), 0) << "the boot code does not serve service 1";
  release(1);
  EXPECT_EQ(get(kRegService), 0x81) << "nor release it: no microcode";
  // The release could not drop a request that nobody took, so the service register is cleared
  // directly; otherwise the start posted below would not be taken.
  put(kRegService, 0);

  std::vector<uint8_t> p = program();
  put(kRegProcessor, 0x40);
  EXPECT_EQ(processor(), Processor::kHeld);
  for (size_t i = 0; i < p.size(); ++i) put(static_cast<uint32_t>(i), p[i]);
  uint16_t crc = program_crc(p.data(), 1000);
  EXPECT_EQ(post(60, {0x03, 0xE8, static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)}), 0) << "held";
  put(kRegProcessor, 0x00);
  EXPECT_EQ(get(kRegStatus), 0x80) << "the release runs the posted start";
  EXPECT_EQ(processor(), Processor::kRunning);
  // Major version 1 with the restart flag: 0x01 | 0x80.
  EXPECT_EQ(get(kRegVersion), 0x81);
  EXPECT_EQ(get(kRegVersion + 1), 0x02);
  EXPECT_EQ(get(kRegVersion + 2), 0x03);
  release(60);
  EXPECT_EQ(get(kRegService), 0x3C) << "released";

  // Flipping one bit of the check value is enough for a mismatch. The status has bit 7 for done
  // and bit 6 for error.
  EXPECT_EQ(boot(p, crc ^ 1), 0xC0) << "a program that does not match its check value";
  EXPECT_EQ(processor(), Processor::kBoot);
  set_firmware_version(0x010002);
  EXPECT_EQ(boot(p), 0x80);
  EXPECT_EQ(get(kRegVersion + 2), 0x02);
  put(kRegProcessor, 0x60);
  EXPECT_EQ(processor(), Processor::kRunning) << "the capture view does not hold the processor";
}

TEST_F(DemodModel, TheMailboxRunsServicesAndLogsTheirArguments) {
  ASSERT_EQ(boot(program()), 0x80);
  // The download and the start have filled both logs; clearing them lets the indices below count
  // from this test's first post.
  clear_services();
  clear_writes();
  EXPECT_EQ(post(0, {0xF1, 0x40, 3, 0xAA, 0xBB, 0xCC}), 0x80);
  EXPECT_EQ(peek(0xF141), 0xBB);
  EXPECT_EQ(post(0, {0xF1, 0x40, 1}), 0x80) << "not taken: the earlier request is not yet released";
  release(0);
  EXPECT_EQ(post(0, {0xF1, 0x40, 8}), 0xC0) << "a count outside 2..7";
  release(0);
  EXPECT_EQ(post(1, {0xF1, 0x40, 3}), 0x80);
  EXPECT_EQ(peek(kResults + 1), 0xBB);
  release(1);
  EXPECT_EQ(post(77, {}), 0xC0) << "no such service";
  release(77);
  EXPECT_EQ(get(kRegService) & 0x80, 0);

  // Four, not five: the post made before the release was not taken and is not logged. Left are the
  // write, the rejected count, the read and service 77.
  ASSERT_EQ(service_count(), 4u);
  EXPECT_EQ(service(0)->service, 0);
  EXPECT_EQ(service(0)->arg_count, 6);
  EXPECT_EQ(service(1)->arg_count, 3) << "the arguments written just before the post";
  EXPECT_EQ(service(3)->arg_count, 0);
  EXPECT_EQ(service(3)->status, 0xC0);
  const WriteRecord* w = write(6);  // six argument bytes, then the post
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->address, kRegService);
  EXPECT_EQ(write(7)->address, 0xF140);
  EXPECT_EQ(write(7)->by_service, 1);
  EXPECT_EQ(write(9)->address, 0xF142);

  // Register lists.
  EXPECT_EQ(post(28, {29, 2, 0xC2, 96, 0xD7, 7}), 0x80);
  release(28);
  const FirmwareList* l = firmware_list(29);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->sent, 1);
  EXPECT_EQ(l->pairs, 2);
  EXPECT_EQ(l->codes[1], 0xD7);
  EXPECT_EQ(post(28, {29, 1, 0xEB, 1}), 0xC0) << "no register has code 0xEB";
  release(28);
  EXPECT_EQ(post(28, {29, 8}), 0xC0);
  release(28);
  // The two rejected calls left the earlier list untouched.
  EXPECT_EQ(firmware_list(29)->pairs, 2);
  EXPECT_EQ(post(28, {13, 0}), 0x80) << "an empty list";
  release(28);
  // The sent flag tells an empty list from one that was not set.
  EXPECT_EQ(firmware_list(13)->sent, 1);
  EXPECT_EQ(firmware_list(13)->pairs, 0);
}

TEST_F(DemodModel, TheTunerAndTheSourcesFeedLockAfterTheAcquisitionDelay) {
  ASSERT_EQ(boot(program()), 0x80);
  ASSERT_EQ(chip::rf::add_source(source(57000000, 2)), 0);
  ASSERT_EQ(chip::rf::add_source(source(213000000, 4, 380, 0x2000)), 1);
  // Five bytes follow the count: the address, the divider 0x0CA0, a control byte and the low band.
  // 3232 x 31.25 kHz is 101 MHz, less the 44 MHz IF gives 57 MHz.
  EXPECT_EQ(post(2, {0x05, 0xC0, 0x0C, 0xA0, 0xC2, 0x11}), 0x80);
  release(2);
  EXPECT_EQ(chip::rf::tuner_divider(), 3232u);
  EXPECT_EQ(chip::rf::tuned_hz(), 57000000u);
  ASSERT_EQ(chip::rf::received(), chip::rf::source(0));
  EXPECT_EQ(post(3, {1, 0xC1}), 0x80);
  EXPECT_EQ(peek(kResults), 0x40) << "the tuner's phase lock";
  release(3);
  EXPECT_EQ(post(2, {0x03, 0xC8, 0x00, 0x00}), 0xC0) << "nothing at 0xC8";
  release(2);

  put(kRegEnable, 0x80);
  EXPECT_EQ(get(kRegEnableStatus), 0x80) << "the enable shows at once";
  EXPECT_EQ(get(kRegAgc) << 8 | get(kRegAgc + 1), 0x1234);
  // Stops one nanosecond short, so the next advance pins the exact moment of the lock.
  pc::advance(kAcquisitionNs - 1);
  EXPECT_EQ(get(kRegEnableStatus), 0x80);
  EXPECT_FALSE(locked());
  EXPECT_EQ(get(kRegEqualizerSnr) << 8 | get(kRegEqualizerSnr + 1), 0) << "no SNR before the lock";
  pc::advance(1);
  EXPECT_EQ(get(kRegEnableStatus), 0x81);
  // 25.0 dB in the equaliser's 1/512 dB: 12800.
  EXPECT_EQ(get(kRegEqualizerSnr) << 8 | get(kRegEqualizerSnr + 1), 12800) << "the equaliser's SNR while locked";
  EXPECT_EQ(locked_source(), chip::rf::source(0));
  EXPECT_EQ(post(12, {}), 0x80);
  EXPECT_EQ(peek(kResults) << 8 | peek(kResults + 1), 250) << "the SNR while locked";
  release(12);
  EXPECT_EQ(post(13, {255, 1}), 0x80);
  EXPECT_EQ(peek(kResults), 3) << "8-VSB detected";
  release(13);

  put(kRegEnable, 0x40);
  // The whole delay has to pass, or a missing lock could just mean that it is still to come.
  pc::advance(kAcquisitionNs);
  EXPECT_EQ(get(kRegEnableStatus), 0x40) << "a 64-QAM receiver does not lock on 8-VSB";
  put(kRegEnable, 0);
  EXPECT_EQ(get(kRegEnableStatus), 0);

  // The four bytes are the divider's high and low byte, the control byte and the band.
  struct Tuning {
    uint8_t bytes[4];
    bool received;
  };
  const Tuning tunings[] = {
      {{0x0C, 0xA5, 0xC2, 0x11}, false},  // 57.15625 MHz: too far
      {{0x0C, 0xA3, 0xC2, 0x11}, true},   // 57.09375 MHz: within 100 kHz
      {{0x0C, 0xA0, 0xC2, 0x12}, false},  // the wrong band
  };
  for (size_t i = 0; i < std::size(tunings); ++i) {
    const Tuning& t = tunings[i];
    EXPECT_EQ(post(2, {0x05, 0xC0, t.bytes[0], t.bytes[1], t.bytes[2], t.bytes[3]}), 0x80);
    release(2);
    EXPECT_EQ(chip::rf::received() != nullptr, t.received) << i;
  }
  // 256-QAM at 213 MHz: N = 257 MHz / 31.25 kHz = 8224.
  EXPECT_EQ(post(2, {0x05, 0xC0, 0x20, 0x20, 0xC2, 0x12}), 0x80);
  release(2);
  EXPECT_EQ(chip::rf::received(), chip::rf::source(1));
  // The enable is still 0 here: detection goes by the source the tuner passes and needs no lock.
  EXPECT_EQ(post(13, {255, 1}), 0x80);
  EXPECT_EQ(peek(kResults), 1) << "256-QAM detected";
  release(13);
  put(kRegEnable, 0x20);
  EXPECT_EQ(get(kRegAgc), 0x20);
  pc::advance(kAcquisitionNs);
  EXPECT_TRUE(locked());
  EXPECT_EQ(get(kRegEqualizerSnr) << 8 | get(kRegEqualizerSnr + 1), 19456) << "38.0 dB";

  put(kRegProcessor, 0x40);
  EXPECT_FALSE(locked()) << "no lock without the microcode";
}

TEST_F(DemodModel, CapturesHoldTheLockedSourcesConstellation) {
  ASSERT_EQ(boot(program()), 0x80);
  EXPECT_EQ(post(9, {0, 0, 0xFF, 0x2F}), 0x80);
  release(9);
  ASSERT_EQ(capture_samples(), 512u);
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(capture_sample(i), 0) << "nothing locked";

  chip::rf::add_source(source(57000000, 2));
  post(2, {0x05, 0xC0, 0x0C, 0xA0, 0xC2, 0x11});
  release(2);
  put(kRegEnable, 0x80);
  pc::advance(kAcquisitionNs);
  EXPECT_EQ(post(11, {0}), 0x80);
  // The tuner's release left this register at 0, so a completion written to the wrong place would
  // show.
  EXPECT_EQ(get(kRegStatus), 0) << "service 11 completes in its own register";
  release(11);
  ASSERT_EQ(capture_samples(), 1280u);
  std::vector<int> seen(16);
  for (uint32_t i = 0; i < 1280; ++i) {
    int32_t v = capture_sample(i);
    ASSERT_TRUE(v % 256 == 0 && (v / 256) % 2 != 0 && v >= -1792 && v <= 1792) << i << " " << v;
    // Maps the odd levels -7 to +7 to slots 0 to 7: -1792 gives (-7 + 7) / 2 = 0, and 256 gives (1
    // + 7) / 2 = 4.
    ++seen[(v / 256 + 7) / 2];
  }
  // An even spread would put 160 samples on each level; the bound leaves wide room for the
  // pseudo-random order.
  for (int k = 0; k < 8; ++k) EXPECT_GT(seen[k], 60) << "every 8-VSB level occurs";
  // Sample 0 in B0[0] and B2[0]'s low nibble, sample 640 in B1[0] and B3[0]'s low nibble.
  auto twelve = [](uint32_t v) { return static_cast<int32_t>(v << 20) >> 20; };
  // A level of -1792 is 0x900 in 12 bits: 0x00 in the first block and 9 in the nibble. The shift
  // up to bit 31 and back restores the sign.
  EXPECT_EQ(twelve((peek(0xC800) & 0x0Fu) << 8 | peek(0xC000)), capture_sample(0));
  EXPECT_EQ(twelve(static_cast<uint32_t>(peek(0xD000)) << 4 | peek(0xC800) >> 4), capture_sample(1));
  EXPECT_EQ(twelve((peek(0xCC00) & 0x0Fu) << 8 | peek(0xC400)), capture_sample(640));
  EXPECT_EQ(twelve(static_cast<uint32_t>(peek(0xD400)) << 4 | peek(0xCC00) >> 4), capture_sample(648));
}

}  // namespace

TEST_F(DemodModel, TheSoundBlocksRegistersShareThePort) {
  // The sound demodulator selects an address with the bare address word
  // (bits 30 and 31 clear) and reads the byte from the port.
  chip::reg_write(kPortReg, kWriteByte | kRegSifGain << 8 | 0x05);
  EXPECT_EQ(peek(kRegSifGain), 0x05);
  chip::reg_write(kPortReg, kRegSifGain << 8);
  // Checked before the read below, which moves the pointer on.
  EXPECT_EQ(read_pointer(), kRegSifGain);
  EXPECT_EQ(chip::reg_read(kPortReg) & 0xFF, 0x05u);

  set_sif_level(113);
  chip::reg_write(kPortReg, kWriteByte | kRegSifLevel << 8 | 0x22);
  chip::reg_write(kPortReg, kRegSifLevel << 8);
  EXPECT_EQ(chip::reg_read(kPortReg) & 0xFF, 113u) << "the measured level is not written through the port";
  // The read above moved the pointer past the level, so get has to select the address again.
  EXPECT_EQ(get(kRegSifLevel), 113) << "the driver's form of the read";
}
