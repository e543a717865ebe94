// Run control, input selection, output mode and detected mode, sampling
// rate, I2S format, volume, ramping and mute, front-end gain and the
// reception status.
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

class AdecRun : public AdecBoard {};

TEST_F(AdecRun, StartReleasesAndStopAppliesTheEnginesMute) {
  AdecEngine* e = initialised();
  // Ramping values other than zero, so that the release in Adec_Start can be seen to bring them
  // back.
  e->rampOff = 1;
  e->rampPeriod = 0x33;
  // Only the low byte is the period; the upper 24 bits are set to show that both start and stop
  // keep them.
  set_reg(kAdecRampPeriod, 0xABCDEF00);
  ASSERT_EQ(Adec_Start(e), kAdecOk);
  EXPECT_EQ(e->running, 1u);
  EXPECT_EQ(e->detectState, 55u);
  EXPECT_EQ(e->pilotChkState, 111u);
  EXPECT_EQ(reg(kAdecVolume), 1020u) << "the SIF volume word of 255";
  EXPECT_EQ(reg(kAdecRampPeriod), 0xABCDEF33u);
  EXPECT_EQ(reg(kAdecOutputControl) & 1, 1u);

  // Moves the state away from what Adec_Stop writes, so that each check below proves a write.
  e->acqState = 301;
  e->status = 0xF;
  e->monitorPhase = 51;
  ASSERT_EQ(Adec_Stop(e), kAdecOk);
  EXPECT_EQ(e->running, 0u);
  EXPECT_EQ(e->engineMute, 1u);
  EXPECT_EQ(e->acqState, 308u);
  EXPECT_EQ(e->monitorPhase, 50u);
  EXPECT_EQ(e->status, 0u);
  EXPECT_EQ(reg(kAdecVolume), 0u);
  EXPECT_EQ(reg(kAdecRampPeriod), 0xABCDEF00u);
  EXPECT_EQ(reg(kAdecOutputControl) & 1, 0u);
}

TEST_F(AdecRun, InputSelection) {
  AdecEngine* e = initialised();
  // Bit 3 is already clear in 0x4C7, so selecting an external input must leave this register as it
  // is.
  set_reg(kAdecEngineControl, 0x4C7);
  set_reg(kAdecSifInput, 0xFFFFFFFF);

  // External input 1.
  ASSERT_EQ(Adec_SetInput(e, 2, 1), kAdecOk);
  EXPECT_EQ(reg(0x0BA4), 0x2008780u);
  EXPECT_EQ(reg(0x0B68), 0x304u);
  EXPECT_EQ(reg(kAdecSifInput), 0xFFFFFDFFu) << "bits 8-9 = 1, bit 28 set";
  EXPECT_EQ(reg(kAdecEngineControl), 0x4C7u);
  EXPECT_EQ(e->inputSource, 2u);
  EXPECT_EQ(e->inputIndex, 1);
  EXPECT_EQ(e->mixer1Word, 0u);

  // The internal SIF: the gain index goes to 0xF500 as it is.
  e->gainIndex = 6;
  // The standard comes before the input because Adec_SetInput derives the mixer word from it; the
  // expected 1166807 belongs to standard 12 on the internal SIF.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 12), kAdecOk); });
  ASSERT_EQ(Adec_SetInput(e, 1, 0), kAdecOk);
  EXPECT_EQ(reg(kAdecSifInput) & 1u << 28, 0u);
  EXPECT_EQ(chip::demod::peek(kAdecIndSifGain), 6);
  EXPECT_EQ(reg(0x0BCC), 0x300u);
  EXPECT_EQ(e->mixer1Word, 1166807u);
  EXPECT_EQ(reg(kAdecMixer1), 1166807u);

  // No input.
  ASSERT_EQ(Adec_SetInput(e, 0, 0), kAdecOk);
  EXPECT_EQ(reg(kAdecEngineControl) & 8, 8u);
  EXPECT_EQ(e->inputSource, 0u);
  EXPECT_EQ(reg(kAdecMixer1), 0u);

  // Refusals change nothing.
  const AdecEngine before = *e;
  // Empties the log of the writes made so far, so that the check below sees only those of the two
  // refused calls. The engine is compared byte by byte against the copy, which covers the fields
  // stored at the end of Adec_SetInput too.
  chip::sound::clear_writes();
  const uint32_t input = reg(kAdecSifInput);
  EXPECT_EQ(Adec_SetInput(e, 3, 0), kAdecErrorBadParameter);
  // The source is valid but input 3 is not: this fails unless the index is checked before the
  // engine control is written.
  EXPECT_EQ(Adec_SetInput(e, 2, 3), kAdecErrorBadParameter);
  EXPECT_EQ(std::memcmp(e, &before, sizeof before), 0);
  EXPECT_TRUE(logged_writes().empty());
  EXPECT_EQ(reg(kAdecSifInput), input);
}

TEST_F(AdecRun, OutputModeCoding) {
  AdecEngine* e = initialised();
  // Any standard other than 1 takes the plain register path; 6 stands for them here.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 6), kAdecOk); });
  const uint32_t codes[4] = {0, 3, 2, 1};
  for (uint32_t mode = 0; mode < 4; ++mode) {
    // Bits 4-7 start clear and bit 1 set, so both the code and the clearing of bit 1 show.
    set_reg(kAdecOutputControl, 0xFFFFFF0F);
    ASSERT_EQ(Adec_SetOutputMode(e, mode), kAdecOk);
    const uint32_t bit1 = mode == 1 ? 0 : 2;
    // Mode 1 gives 0xFFFFFF3D; mode 2 keeps bit 1 and gives 0xFFFFFF2F.
    EXPECT_EQ(reg(kAdecOutputControl), (0xFFFFFF0Du | bit1) | codes[mode] << 4) << mode;
  }
  set_reg(kAdecOutputControl, 0x12345678);
  EXPECT_EQ(Adec_SetOutputMode(e, 4), kAdecOk) << "the setter does not pass the refusal on";
  EXPECT_EQ(e->outputMode, 4u);
  EXPECT_EQ(Adec_ApplyOutputMode(e), kAdecErrorBadState);
  EXPECT_EQ(reg(kAdecOutputControl), 0x12345678u);

  // BTSC programs its stereo/SAP decoder instead: second programme.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 1), kAdecOk); });
  set_reg(kAdecOutputControl, 0x12345678);
  ASSERT_EQ(Adec_SetOutputMode(e, 2), kAdecOk);
  // The low byte goes from 0x78 to 0x6A: bits 4-5 change from 3 to 2 and bit 1 is set, while the
  // rest stays.
  EXPECT_EQ(reg(kAdecOutputControl), 0x1234566Au) << "bits 4-5 = 2, bit 1 set";
  EXPECT_EQ(reg(0x8C70), 0x693u);
  EXPECT_EQ(reg(kAdecDetectorFlags) & 0xF, 9u);
}

TEST_F(AdecRun, DetectedMode) {
  AdecEngine* e = initialised();
  struct Case {
    int32_t standard;
    uint32_t programmed;  // bits 4-5 of the output control
    uint32_t flags;       // SC1, SC2, pilot, SAP in bits 7-4
    uint32_t mode, changed;
  } cases[] = {
      {6, 1, 0x00, 0, 1},  {6, 0, 0x80, 0, 0},  {6, 1, 0xA0, 3, 0}, {6, 1, 0x80, 0, 1},
      {6, 2, 0x90, 2, 0},  {6, 2, 0xA0, 3, 1},  {6, 2, 0x80, 0, 1}, {6, 3, 0x90, 1, 0},
      {12, 3, 0xA0, 3, 1}, {12, 3, 0x80, 0, 1}, {6, 3, 0xA0, 0, 1}, {17, 3, 0xE0, 0, 1},
  };
  for (const Case& c : cases) {
    // Adec_GetDetectedMode takes only the standard from the engine, so setting the field is enough
    // and no standard has to be programmed. It matters only for code 3: with SC1 and the pilot, 12
    // gives mode 3 and 6 gives mode 0.
    e->standard = c.standard;
    set_reg(kAdecOutputControl, c.programmed << 4);
    // The low four bits are set as noise; only bits 4-7 may influence the result.
    set_reg(kAdecDetectorFlags, c.flags | 0x0F);
    ASSERT_EQ(Adec_GetDetectedMode(e), kAdecOk);
    EXPECT_EQ(e->detectedMode, c.mode) << c.standard << " " << c.programmed << " " << c.flags;
    EXPECT_EQ(e->detectedModeChanged, c.changed) << c.standard << " " << c.programmed << " " << c.flags;
    EXPECT_EQ(e->sc1Flag, c.flags >> 7 & 1);
    EXPECT_EQ(e->sapFlag, c.flags >> 4 & 1);
  }
}

TEST_F(AdecRun, SamplingRateAndI2sFormat) {
  AdecEngine* e = initialised();
  struct Case {
    uint32_t code, rate1, rate2;
  } cases[] = {{2, 0xD35400, 0x1000000}, {3, 0x99583C, 0xB9C278}, {4, 0x8CE2AA, 0xAAAAAB}, {5, 0x467155, 0x555555}};
  for (const Case& c : cases) {
    // One register starts with its field all ones and the other with it all zeros, so the two show
    // that old bits are cleared and new ones set. Bits 25-31 are ones in both and must survive.
    set_reg(kAdecOutputRate1, 0xFFFFFFFF);
    set_reg(kAdecOutputRate2, 0xFE000000);
    ASSERT_EQ(Adec_SetSamplingRate(e, c.code), kAdecOk);
    EXPECT_EQ(reg(kAdecOutputRate1), 0xFE000000u | c.rate1) << c.code;
    EXPECT_EQ(reg(kAdecOutputRate2), 0xFE000000u | c.rate2) << c.code;
    EXPECT_EQ(e->samplingRate, static_cast<int32_t>(c.code));
  }
  chip::sound::clear_writes();
  // 1 and 6 lie just outside the accepted codes; the rate stays at 5 from the last pass of the
  // loop.
  EXPECT_EQ(Adec_SetSamplingRate(e, 1), kAdecErrorBadParameter);
  EXPECT_EQ(Adec_SetSamplingRate(e, 6), kAdecErrorBadParameter);
  EXPECT_EQ(e->samplingRate, 5);
  EXPECT_TRUE(logged_writes().empty());

  set_reg(kAdecI2sFormat, 0xFFFFFFFF);
  e->i2sDataWidth = 16;
  e->i2sSlotWidth = 32;
  ASSERT_EQ(Adec_SetI2sFormat(e), kAdecOk);
  // 0xFFFFC0E0 is all ones without bits 0-4 and 8-13. With 16 and 32 filled in, the register reads
  // 0xFFFFE0F0.
  EXPECT_EQ(reg(kAdecI2sFormat), 0xFFFFC0E0u | 16u | 32u << 8);
}

TEST_F(AdecRun, VolumeMuteAndRamping) {
  AdecEngine* e = initialised();
  EXPECT_EQ(Adec_ComputeVolume(e), 1020u) << "255 on the internal SIF";
  e->inputSource = 0;
  EXPECT_EQ(Adec_ComputeVolume(e), 255u);
  e->inputSource = 2;
  e->volume = 255;
  EXPECT_EQ(Adec_ComputeVolume(e), 1020u);
  // Back to the internal SIF, so the volume words below are again four times the volume.
  e->inputSource = 1;

  set_reg(kAdecOutputControl, 0xFF00);
  set_reg(kAdecLevelByte, 0x1200);
  e->volumeBit = 1;
  e->levelByte = 0x5A;
  ASSERT_EQ(Adec_ApplyVolume(e), kAdecOk);
  EXPECT_EQ(reg(kAdecVolume), 1020u);
  EXPECT_EQ(reg(kAdecOutputControl), 0xFF08u);
  EXPECT_EQ(reg(kAdecLevelByte), 0x125Au);

  // The host's mute leaves the volume register, but the other two follow.
  e->hostMute = 1;
  // This volume does not reach the register while the host mutes, but the engine keeps it: it
  // comes out as 10 * 4 = 40 once the mutes are off.
  e->volume = 10;
  e->volumeBit = 0;
  e->levelByte = 0x66;
  ASSERT_EQ(Adec_ApplyVolume(e), kAdecOk);
  EXPECT_EQ(reg(kAdecVolume), 1020u);
  EXPECT_EQ(reg(kAdecOutputControl), 0xFF00u);
  EXPECT_EQ(reg(kAdecLevelByte), 0x1266u);
  e->hostMute = 0;

  // The engine's mute zeroes volume and ramping whatever rampOff says, and
  // its release restores all three.
  e->rampOff = 1;
  e->rampPeriod = 10;
  // Bit 8 lies outside the period field. It has to outlast the mute, which leaves 0x100, and the
  // release, which adds the period 10 to make 0x10A.
  set_reg(kAdecRampPeriod, 0x100);
  e->engineMute = 1;
  Adec_ApplyMute(e);
  EXPECT_EQ(reg(kAdecVolume), 0u);
  EXPECT_EQ(reg(kAdecRampPeriod), 0x100u);
  EXPECT_EQ(reg(kAdecOutputControl) & 1, 0u);
  e->engineMute = 0;
  ASSERT_EQ(Adec_RefreshMute(e), kAdecOk);
  EXPECT_EQ(reg(kAdecVolume), 40u);
  EXPECT_EQ(reg(kAdecRampPeriod), 0x10Au);
  EXPECT_EQ(reg(kAdecOutputControl) & 1, 1u);

  e->rampOff = 0;
  // Only 0xFF of this fits the field. The bit 8 seen in the result is the one already in the
  // register.
  e->rampPeriod = 0x1FF;
  ASSERT_EQ(Adec_ApplyRamping(e), kAdecOk);
  EXPECT_EQ(reg(kAdecRampPeriod), 0x1FFu) << "bits 0-7 of the period";
  EXPECT_EQ(reg(kAdecOutputControl) & 1, 0u);
}

TEST_F(AdecRun, FrontEndGain) {
  AdecEngine* e = initialised();
  set_reg(ADEC_FE_CONTROL, 0xA5123456);
  // Wider than the four-bit field: only 0xC is written, in bits 24-27, between the 0xA above and
  // the 24 bits below, which both stay.
  e->feGain = 0x1C;
  ASSERT_EQ(Adec_SetFrontEndGain(e), kAdecOk);
  EXPECT_EQ(reg(ADEC_FE_CONTROL), 0xAC123456u);
  set_reg(ADEC_FE_CONTROL, 0x09000000);
  ASSERT_EQ(Adec_GetFrontEndGain(e), kAdecOk);
  EXPECT_EQ(e->feGain, 9u);
}

TEST_F(AdecRun, ReceptionStatus) {
  AdecEngine* e = initialised();
  struct Case {
    int32_t standard;
    uint32_t identMode;
    uint32_t flags;  // 0x8C6C
    uint32_t ident;  // 0x8CE0
    uint32_t locks;  // sc1Lock, secondLock, thirdLock, sapSaturated in bits 3-0
    uint32_t status;
  } cases[] = {
      {12, 0, 0x00, 0x1100, 0, 0b0110},  // level 256 below 352, code 8: stereo
      {12, 0, 0x00, 0x1160, 0, 0b0000},  // level 352
      {12, 0, 0x80, 0x1400, 0, 0b1101},  // code 10: dual, SC1 present
      {18, 2, 0x00, 0x1100, 0, 0b10 << 4 | 0b0110},
      {17, 1, 0xE0, 0, 0, 0b01 << 4 | 0b1110},  // SC1, SC2 and the pilot only
      {17, 1, 0xF0, 0, 0, 0b01 << 4 | 0b1000},  // pilot and SAP together: nothing
      {17, 0, 0xF0, 0x1100, 0, 0b1000},
      {1, 0, 0x00, 0, 0b1110, 0b1111},
      {4, 0, 0xFF, 0, 0b1011, 0b1100},  // SAP lock, but saturated
      {5, 0, 0x30, 0, 0b1100, 0b1111},
      {5, 0, 0x30, 0, 0b0100, 0b0100},
      {6, 0, 0xD0, 0, 0, 0b1101},
      {6, 0, 0xB0, 0, 0, 0b1000},  // no SC2: no pilot or SAP either
  };
  for (const Case& c : cases) {
    e->standard = c.standard;
    e->identMode = c.identMode;
    // Unpacks the four locks: 0b1011 means sc1Lock, thirdLock and sapSaturated without secondLock.
    // For standard 4 that gives 0b1100, since the saturation holds back bit 0.
    e->sc1Lock = c.locks >> 3 & 1;
    e->secondLock = c.locks >> 2 & 1;
    e->thirdLock = c.locks >> 1 & 1;
    e->sapSaturated = c.locks & 1;
    set_reg(kAdecDetectorFlags, c.flags);
    // Written for each case, even where it must not count: standard 17 with identMode 0 has a
    // valid stereo code here and still reports only SC1.
    set_reg(kAdecIdentStatus, c.ident);
    ASSERT_EQ(Adec_UpdateStatus(e), kAdecOk);
    EXPECT_EQ(e->status, c.status) << "standard " << c.standard << " flags " << std::hex << c.flags;
    EXPECT_EQ(e->statusGain, 0u);
  }
  // Standard 20 is the only one that reports a gain; the loop above expects 0 for the others it
  // tries.
  e->standard = 20;
  ASSERT_EQ(Adec_UpdateStatus(e), kAdecOk);
  EXPECT_EQ(e->statusGain, 5u);
}

TEST_F(AdecRun, SapThresholds) {
  AdecEngine* e = initialised();
  e->activeParams[6] = 0x1234;
  e->activeParams[7] = 0x5678;
  // The upper half is filled beforehand: a field write would leave 0xFFFF1234, a whole-register
  // write gives 0x1234.
  set_reg(0x8C60, 0xFFFF0000);
  ASSERT_EQ(Adec_SetSapThresholds(e, 1), kAdecOk);
  EXPECT_EQ(reg(0x8C60), 0x1234u) << "whole registers";
  EXPECT_EQ(reg(0x8C5C), 0x5678u);
  ASSERT_EQ(Adec_SetSapThresholds(e, 0), kAdecOk);
  EXPECT_EQ(reg(0x8C60), 0xFFFFu);
  EXPECT_EQ(reg(0x8C5C), 0xFFFFu);
  chip::sound::clear_writes();
  EXPECT_EQ(Adec_SetSapThresholds(e, 2), 1);
  EXPECT_TRUE(logged_writes().empty());
}

}  // namespace
