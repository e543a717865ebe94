// The sound block model: its coefficient ports, the reset handshake and the
// write log.
#include "platform/chip/models/audio/sound_model.h"

#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip::sound;

// gtest builds a new fixture object for each test, and the bodies count on coefficients that start
// at 0: the first test reads fir1(6) as 0 after only selecting that index.
class SoundModel : public chipmodeltest::ChipModelTest {
 protected:
  SoundModel() : ChipModelTest(true) {}
};

TEST_F(SoundModel, Fir1IsWrittenByTheControlWriteAndReadThroughTheDataRegister) {
  chip::reg_write(kFir1Data, 0xFFFF8001u);  // sign-extended: the memory keeps bits 0-15
  // Bit 6 loads the latched data into the index in the low bits, so the data write has to come
  // first. As a signed 16-bit number 0x8001 is 32769 - 65536 = -32767.
  chip::reg_write(kFir1Control, 0x40 | 5);
  chip::reg_write(kFir1Data, 1234);
  chip::reg_write(kFir1Control, 6);  // bit 6 clear: only selects
  EXPECT_EQ(fir1(5), -32767);
  EXPECT_EQ(fir1(6), 0);
  chip::reg_write(kFir1Control, 5);
  EXPECT_EQ(chip::reg_read(kFir1Data), 0x8001u) << "a read answers the coefficient at the index";
  // Index 63 gets the 1234 latched earlier, although the data register has answered 0x8001 in
  // between: the latch and the value read are separate.
  chip::reg_write(kFir1Control, 0x180 | 0x40 | 63);
  EXPECT_EQ(fir1(63), 1234) << "the latch stays for the next write";
  EXPECT_EQ(chip::reg_read(kFir1Control), 0x1FFu);
}

TEST_F(SoundModel, Fir2PortWritesSelectsAndReadsBack) {
  // Bit 23 marks a write, the index starts at bit 16 and the coefficient fills bits 0-15. Index 64
  // sets bit 22, just below the mark. 0xB190 is 45456, and 45456 - 65536 = -20080.
  chip::reg_write(kFir2Port, 0x800000 | 64 << 16 | 0xB190);  // -20080
  chip::reg_write(kFir2Port, 0x800000 | 3 << 16 | 26);
  EXPECT_EQ(fir2(64), -20080);
  chip::reg_write(kFir2Port, 64 << 16);
  EXPECT_EQ(chip::reg_read(kFir2Port), 64u << 16 | 0xB190);
  // This is 0x40B190, with bit 23 clear. Index 3 is selected before it is written back, so the
  // last reads prove that the selection moved and the coefficient stayed.
  const uint32_t kept = chip::reg_read(kFir2Port);
  chip::reg_write(kFir2Port, 3 << 16);
  EXPECT_EQ(chip::reg_read(kFir2Port), 3u << 16 | 26);
  chip::reg_write(kFir2Port, kept);  // a read value written back only selects
  EXPECT_EQ(chip::reg_read(kFir2Port), kept);
  EXPECT_EQ(fir2(64), -20080);
}

TEST_F(SoundModel, TheResetHandshakeAcknowledgesAndClearsTheMemories) {
  chip::reg_write(kFir1Data, 7);
  chip::reg_write(kFir1Control, 0x40 | 1);
  chip::reg_write(kFir2Port, 0x800000 | 9 << 16 | 9);
  chip::reg_poke(kResetReg, 0x100);
  chip::reg_write(kResetReg, 0x10D);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x10Du) << "requests acknowledged from the next read";
  EXPECT_EQ(fir1(1), 7);
  // 0x10F adds only bit 1 to 0x10D, which makes that bit the clear request. The fir1(1) check
  // before it shows that the other requests leave the coefficients alone.
  chip::reg_write(kResetReg, 0x10F);
  EXPECT_EQ(fir1(1), 0) << "the clear request clears both memories";
  EXPECT_EQ(fir2(9), 0);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x10Fu);

  hold_reset_ack(0x4);
  chip::reg_write(kResetReg, 0x100);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x104u) << "bit 2 keeps its acknowledgement";
  hold_reset_ack(0);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x100u);
  // The four reads of the register above are counted; its writes and the poke are not.
  EXPECT_EQ(reset_reads(), 4u);
}

TEST_F(SoundModel, EveryWriteOfTheWindowIsLogged) {
  clear_writes();
  chip::reg_write(0x8C00, 0x4C7);
  chip::reg_write(0x8DB4, 1);
  chip::reg_write(0x8DB8, 2);  // past the window
  chip::reg_write(kResetReg, 0xD);
  // Four writes were made, but the one at 0x8DB8 leaves no entry, so the reset write is entry 2.
  ASSERT_EQ(write_count(), 3u);
  EXPECT_EQ(write(0)->offset, 0x8C00u);
  EXPECT_EQ(write(0)->value, 0x4C7u);
  EXPECT_EQ(write(1)->offset, 0x8DB4u);
  EXPECT_EQ(write(2)->offset, kResetReg);
  EXPECT_EQ(chip::reg_read(0x8C00), 0x4C7u) << "plain registers keep what was written";
}

// The SIF scene: what the block measures for the carrier its words tune to.
SifScene TwoCarriers() {
  SifScene s{};
  // The third number is the carrier's offset in Hz: 2000 here becomes an error of 2000 / 0.5 =
  // 4000 units.
  s.carriers[0] = {4500000, 5000, 2000};
  s.carriers[1] = {4724000, 3000, 0};
  s.carrier_count = 2;
  s.pilot_level = 2500;
  s.pilot_hz = 15734;
  s.sap_level = 700;
  s.sap_hz = 78671;
  s.ident_code = 8;
  s.ident_level = 40;
  s.sif_level = 80;
  s.error_hz_per_unit = 0.5;
  return s;
}

// The word falls as the frequency rises, one step being 13.525 MHz / 2^21, about 6.45 Hz. The cast
// drops the fraction, so a tuned frequency can be off by almost one step.
uint32_t Mixer1Word(double hz) { return static_cast<uint32_t>((1.0 - hz / 13.525e6) * 2097152.0); }
// A positive frequency below 54.1 MHz gives a word under 2^24, which leaves bits 24-31 free for
// the caller's other fields.
uint32_t FeWord(double hz) { return static_cast<uint32_t>((1.0 - hz / 54.1e6) * 16777216.0); }

TEST_F(SoundModel, TheSceneAnswersForTheTunedCarrier) {
  chip::reg_write(0x8C34, 0xABCD0000);
  EXPECT_EQ(chip::reg_read(0x8C34), 0xABCD0000u) << "no scene: plain registers";
  set_scene(TwoCarriers());

  chip::reg_write(0x8C04, Mixer1Word(4.5e6));  // 2 kHz below the first carrier
  EXPECT_EQ(chip::reg_read(0x8C34), 0xABCD0000u | 5000) << "SC1 in bits 0-15";
  EXPECT_EQ(chip::reg_read(0x8C40) & 0xFFFF, 3000u) << "SC2: the other carrier of the pair";
  EXPECT_EQ(chip::reg_read(0x8C4C) & 0xFFFF, 2500u);
  EXPECT_EQ(chip::reg_read(0x8C58) & 0xFFFF, 700u);
  EXPECT_EQ(chip::reg_read(0x8D80) >> 16, 700u);
  EXPECT_EQ(chip::reg_read(0x8D7C), 16u << 16 | 700u);
  EXPECT_EQ(chip::reg_read(0x8CE0), 8u << 9 | 40u);
  // The error in the scene's units, about 2 kHz / 0.5, with a moving dither.
  const int32_t e0 = static_cast<int32_t>(chip::reg_read(0x8CF0));
  const int32_t e1 = static_cast<int32_t>(chip::reg_read(0x8CF0));
  const int32_t e2 = static_cast<int32_t>(chip::reg_read(0x8CF0));
  // The margin covers the rounding of the mixer word: up to 6.45 Hz is about 13 units at 0.5 Hz
  // each.
  EXPECT_NEAR(e0, 4000, 20);
  // Each read moves the dither on by 300, so the three reads must stay separate and in this order.
  EXPECT_EQ(e1 - e0, 300);
  EXPECT_EQ(e2 - e0, 600);

  // The second carrier tuned: no pilot, SAP or identification there.
  chip::reg_write(0x8C04, Mixer1Word(4.724e6));
  EXPECT_EQ(chip::reg_read(0x8C34) & 0xFFFF, 3000u);
  EXPECT_EQ(chip::reg_read(0x8C4C) & 0xFFFF, 0u);
  // Without identification the code field from bit 9 up reads 0 and the nine level bits below it
  // read all ones.
  EXPECT_EQ(chip::reg_read(0x8CE0), 0x1FFu);
  // Nothing within 50 kHz.
  chip::reg_write(0x8C04, Mixer1Word(5.5e6));
  // 5.5 MHz is 776 kHz above the nearer carrier.
  EXPECT_EQ(chip::reg_read(0x8C34) & 0xFFFF, 0u);
  EXPECT_EQ(chip::reg_read(0x8D78), 0u);

  // The external input tunes by the front-end word.
  chip::reg_write(0x0B80, 1u << 28);
  // The mixer word still points at 5.5 MHz, where there is no carrier, so a level of 5000 can only
  // come from this word.
  chip::reg_write(0x8CF4, 0x05000000u | FeWord(4.5e6));
  EXPECT_EQ(chip::reg_read(0x8C34) & 0xFFFF, 5000u);
  clear_scene();
  // The scene's levels were merged in on reading; the stored word comes back unchanged.
  EXPECT_EQ(chip::reg_read(0x8C34), 0xABCD0000u);
}

TEST_F(SoundModel, DetectorFlagsFollowLevelsAgainstThresholds) {
  set_scene(TwoCarriers());
  chip::reg_write(0x8C04, Mixer1Word(4.5e6));
  chip::reg_write(0x8C6C, 0x9);
  // These are the upper thresholds of SC1, SC2, pilot and SAP, all set far above the scene's
  // levels.
  for (uint32_t r : {0x8C38u, 0x8C44u, 0x8C50u, 0x8C5Cu}) chip::reg_write(r, 0xFFFF);
  EXPECT_EQ(chip::reg_read(0x8C6C), 0x9u) << "disarmed thresholds hold every flag clear";
  chip::reg_write(0x8C3C, 100);
  chip::reg_write(0x8C38, 5000);  // SC1 at its upper threshold
  chip::reg_write(0x8C48, 100);
  chip::reg_write(0x8C44, 3001);  // SC2 below
  chip::reg_write(0x8C54, 1000);
  chip::reg_write(0x8C50, 2000);  // pilot above
  chip::reg_write(0x8C60, 700);
  chip::reg_write(0x8C5C, 800);  // SAP at its lower threshold
  // 0xA9 is the 0x9 written earlier plus 0x80 for SC1 and 0x20 for the pilot. Reaching the upper
  // threshold is enough to set a flag: SC1 has exactly 5000, while SC2 misses 3001 by one.
  EXPECT_EQ(chip::reg_read(0x8C6C), 0xA9u);
  chip::reg_write(0x8C50, 4000);  // between the pilot's thresholds: kept
  EXPECT_EQ(chip::reg_read(0x8C6C), 0xA9u);
  // The pilot's level is 2500. Equality counts at the lower threshold too, so 0x20 drops out and
  // 0x89 remains.
  chip::reg_write(0x8C54, 2500);  // at the lower one: cleared
  EXPECT_EQ(chip::reg_read(0x8C6C), 0x89u);
}

TEST_F(SoundModel, ThePilotLoopLocksToWhatItIsPointedAt) {
  set_scene(TwoCarriers());
  chip::reg_write(0x8C04, Mixer1Word(4.5e6));
  chip::reg_write(0x8D60, 0x803F5CA8);  // the carrier loop: 2 kHz off
  // Bits 16-23 read 0xFF when locked and the low half is a signed error. The cast to 16 bits keeps
  // the sign of -77 out of the lock field.
  EXPECT_EQ(chip::reg_read(0x8D78), 0xFFu << 16 | static_cast<uint16_t>(-77));
  chip::reg_write(0x8D60, 0x1999A8);
  chip::reg_write(0x8D54, 0x1FB3C2);  // the pilot, 0.5 Hz above the scene's
  // The error's unit changes with 0x8D60: 2 kHz read as 77 above, while 0.5 Hz reads as 4 here.
  EXPECT_EQ(chip::reg_read(0x8D78), 0xFFu << 16 | 4u);
  chip::reg_write(0x8D54, 0x1E82CB);  // the SAP carrier
  EXPECT_EQ(chip::reg_read(0x8D78) >> 16, 0xFFu);
  chip::reg_write(0x8D54, 0x1EF529);  // an A2 pilot the scene lacks
  EXPECT_EQ(chip::reg_read(0x8D78), 0u);

  // The restart bit clears itself, unless held.
  chip::reg_write(0x8D54, 0x171EF529);
  // Only bit 28 is gone; the rest of the top byte, 0x07, stays.
  EXPECT_EQ(chip::reg_read(0x8D54), 0x71EF529u);
  hold_pilot_restart(true);
  chip::reg_write(0x8D54, 0x171EF529);
  EXPECT_EQ(chip::reg_read(0x8D54), 0x171EF529u);
  hold_pilot_restart(false);
}

TEST_F(SoundModel, TheSifLevelFollowsTheGainCode) {
  set_scene(TwoCarriers());
  const struct {
    uint32_t code, level;
  } cases[] = {{7, 80}, {0, 113}, {1, 160}, {3, 255}, {6, 56}, {4, 28}};
  for (const auto& c : cases) {
    chip::reg_write(0x4400, 0x80000000u | 0xF500u << 8 | c.code);
    // With bit 31 clear this selects 0xF577 for the read below; the write before it put the gain
    // code at 0xF500.
    chip::reg_write(0x4400, 0xF577u << 8);
    EXPECT_EQ(chip::reg_read(0x4400) & 0xFF, c.level) << c.code;
  }
}

}  // namespace
