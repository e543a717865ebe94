// The engine's record and initialisation, the sound block's reset
// handshake with its bound, the indirect port, raw register access and the
// tick counter.
#include <future>
#include <thread>

#include "platform/chip/models/frontend/demod_model.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/audio/adec/adec_testing.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using namespace adectest;

class AdecInit : public AdecBoard {};

// The byte offset 1300 is part of the firmware block's layout. The second check shows that
// activeParams starts right behind the 21 blocks of 20 four-byte words, 1680 bytes after
// stdParams.
TEST_F(AdecInit, TheRecordSitsAtItsPlaceInTheFirmwareBlock) {
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&block_->adec) - reinterpret_cast<uint8_t*>(block_.get()), 1300);
  EXPECT_EQ(offsetof(AdecEngine, stdParams) + 4 * (21 * 20), offsetof(AdecEngine, activeParams));
}

TEST_F(AdecInit, InitialisationLeavesTheDefaults) {
  AdecEngine* e = engine();
  // The record is made dirty in two ways: opened and lastCommand must survive, because Adec_Init
  // saves them around its memset, while volume and the word in block 19 must be overwritten.
  e->opened = 1;
  e->lastCommand = 7;
  e->volume = 3;
  e->stdParams[19][2] = 77;
  ASSERT_EQ(Adec_Init(e), kAdecOk);

  EXPECT_EQ(e->standard, -1);
  EXPECT_EQ(e->inputIndex, -1);
  EXPECT_EQ(e->samplingRate, -1);
  EXPECT_EQ(e->inputSource, 1u);
  EXPECT_EQ(e->outputMode, 3u);
  EXPECT_EQ(e->acqState, 308u);
  EXPECT_EQ(e->pilotChkState, 111u);
  EXPECT_EQ(e->detectState, 55u);
  EXPECT_EQ(e->monitorPhase, 50u);
  EXPECT_EQ(e->volume, 255u);
  EXPECT_EQ(e->levelByte, 128u);
  EXPECT_EQ(e->rampPeriod, 10u);
  EXPECT_EQ(e->gainIndex, 3u);
  EXPECT_EQ(e->i2sDataWidth, 24u);
  EXPECT_EQ(e->i2sSlotWidth, 32u);
  EXPECT_EQ(e->fir2CutoffKhz, 17u);
  EXPECT_EQ(e->pilotChkParam, 30u);
  EXPECT_EQ(e->feGain, 5u);
  EXPECT_EQ(e->sapNoSatLimit, 31u);
  EXPECT_EQ(e->sapSatThreshold, 2u);
  EXPECT_EQ(e->carrierSeekEnable, 1u);
  // The front-end word and the mixer values are compared as plain numbers, so a change to a
  // constant in the engine shows up here.
  EXPECT_EQ(e->feMixerWord, 15381698u);
  EXPECT_EQ(e->mixer3Dto1, 2077634u);
  EXPECT_EQ(e->mixer3Dto2, 2058116u);
  EXPECT_EQ(e->mixer3Dto2Alt, 1999575u);
  EXPECT_EQ(e->mixer3Dto3, 1999565u);
  EXPECT_EQ(e->mixer3Dto4, 2077634u);
  // No default is assigned to running and hostMute; they are 0 only because the whole record is
  // cleared.
  EXPECT_EQ(e->running, 0u);
  EXPECT_EQ(e->hostMute, 0u);
  EXPECT_EQ(e->detectParam, 1u);
  EXPECT_EQ(e->detectHint, 21u);
  EXPECT_EQ(e->detectResult, 21u);
  EXPECT_EQ(e->identMode, 0u);
  EXPECT_EQ(e->opened, 1u) << "opening is the opener's business";
  EXPECT_EQ(e->lastCommand, 7);
  // These fields live in g_adecWide, outside the record, so the memset does not reach them and
  // Adec_Init sets them one by one. It leaves overrideWord alone, which therefore still holds its
  // static value.
  EXPECT_EQ(g_adecWide.sifGainIndex, 3u);
  EXPECT_EQ(g_adecWide.std20GainCode, 5u);
  EXPECT_EQ(g_adecWide.std17Mode, 11u);
  EXPECT_EQ(g_adecWide.std18Mode, 15u);
  EXPECT_EQ(g_adecWide.overrideWord, 0x40048050u);

  // The parameter blocks: spot values of the tables, blocks 0, 2, 3, 19
  // and 20 zero, and block 1 active.
  const uint32_t block1[14] = {0, 1, 256, 336, 1050, 2350, 112, 136, 1, 4, 140, 180, 8192, 20480};
  const uint32_t block8[14] = {128, 256, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 0, 0, 0, 2304, 5632};
  const uint32_t block12[14] = {512, 768, 1280, 4096, 0, 0, 0, 0, 0, 0, 0, 0, 12288, 28672};
  for (uint32_t w = 0; w < 14; ++w) {
    EXPECT_EQ(e->stdParams[1][w], block1[w]) << w;
    EXPECT_EQ(e->stdParams[8][w], block8[w]) << w;
    EXPECT_EQ(e->stdParams[12][w], block12[w]) << w;
    EXPECT_EQ(e->activeParams[w], block1[w]) << w;
    // Blocks 17 and 18 repeat the filled words of blocks 6 and 7.
    EXPECT_EQ(e->stdParams[6][w], e->stdParams[17][w]) << w;
    EXPECT_EQ(e->stdParams[7][w], e->stdParams[18][w]) << w;
  }
  // The empty blocks are checked over their full length, beyond the 14 words that the tables fill.
  for (uint32_t s : {0u, 2u, 3u, 19u, 20u})
    for (uint32_t w = 0; w < kAdecParamWords; ++w) EXPECT_EQ(e->stdParams[s][w], 0u) << s << " " << w;
  EXPECT_EQ(e->stdParams[16][13], 6144u);
}

TEST_F(AdecInit, InitialisationResetsTheBlockAndWritesNoThreshold) {
  // Bit 8 belongs to neither the requests nor the clear, so it must show up in each value written
  // to the reset register.
  set_reg(kAdecBlockReset, 0x100);
  // The range spans eleven registers: the eight thresholds and three that lie between them.
  for (uint32_t r = 0x8C38; r <= 0x8C60; r += 4) set_reg(r, 0xBEEF);
  // Puts a 5 into FIR1 coefficient 9, so that reading 0 there afterwards proves the memory clear
  // took place.
  chip::reg_write(kAdecFir1Data, 5);
  chip::reg_write(ADEC_FIR1_CONTROL, 0x40 | 9);
  chip::sound::clear_writes();
  // The register starts as r = 0x100. The requests 0xD make it 0x10D, the clear bit 0x10F,
  // dropping that bit 0x10D again, and withdrawing the requests 0x100. The engine control word
  // follows only once the handshake has succeeded.
  ASSERT_EQ(Adec_Init(engine()), kAdecOk);
  // clang-format off
  const std::vector<Write> expected = {
      {kAdecBlockReset, 0x10D}, {kAdecBlockReset, 0x10F}, {kAdecBlockReset, 0x10D},
      {kAdecBlockReset, 0x100}, {kAdecEngineControl, 0x4C7}};
  // clang-format on
  EXPECT_EQ(logged_writes(true), expected) << "the memory clear toggles bit 1; no FIR2 load, no threshold";
  EXPECT_EQ(chip::sound::fir1(9), 0) << "the coefficient memories were cleared";
  for (uint32_t r = 0x8C38; r <= 0x8C60; r += 4) EXPECT_EQ(reg(r), 0xBEEFu) << std::hex << r;
}

TEST_F(AdecInit, TheResetWithoutClearLoadsTheFir2FilterUnlessTheStereoControlSaysNo) {
  AdecEngine* e = initialised();
  // Bit 1 is already set here. A reset without the clear must neither toggle nor drop it: 0x102
  // becomes 0x10F with the requests and returns to 0x102.
  set_reg(kAdecBlockReset, 0x102);
  set_reg(kAdecStereoControl, 0);
  // The 17 in the message and in the load is the default cutoff from initialisation. Engine
  // control has its low three bits cleared before the load and set again after it.
  EXPECT_EQ(stdout_of([&] { EXPECT_EQ(Adec_ResetBlock(e), kAdecOk); }), "set fir2 type 17KHz\n");
  // clang-format off
  std::vector<Write> expected = {{kAdecBlockReset, 0x10F}, {kAdecBlockReset, 0x102}, {kAdecEngineControl, 0x4C0},
                                 {kFir2Load, 17},          {kAdecEngineControl, 0x4C7}};
  // clang-format on
  EXPECT_EQ(logged_writes(true), expected) << "bit 1 keeps its value";

  chip::sound::clear_writes();
  // 0x20 is bit 5, the one that suppresses the FIR2 load, so only the two handshake writes remain.
  set_reg(kAdecStereoControl, 0x20);
  EXPECT_EQ(Adec_ResetBlock(e), kAdecOk);
  expected = {{kAdecBlockReset, 0x10F}, {kAdecBlockReset, 0x102}};
  EXPECT_EQ(logged_writes(true), expected);
}

// The tick counter of a test: it moves on by a fixed step at every read.
uint32_t g_fake_ticks = 0;
uint32_t g_tick_step = 0;
// Hands out the current value first and steps down afterwards, since the real counter counts down
// too. With a step of 0 it stands still.
uint32_t fake_counter(void*, uint32_t, uint32_t*) {
  const uint32_t now = g_fake_ticks;
  g_fake_ticks -= g_tick_step;
  return now;
}

TEST_F(AdecInit, AResetWhoseAcknowledgementNeverComesFailsWithinItsBoundAndTheMutexIsReleased) {
  AdecEngine* e = initialised();
  // AwaitRequests polls bits 0, 2 and 3 in that order, so bit 0 passes at once, bit 2 uses up the
  // bound and bit 3 is not polled.
  chip::sound::hold_reset_ack(0x4);  // bit 2 never follows
  set_reg(kAdecBlockReset, 0x100);

  // The caller holds its component mutex around the engine, as the
  // analogue decoder does; another caller waits for it.
  const uint32_t mutex = VyrCore_MutexCreate(0x73797302);
  ASSERT_NE(mutex, 0u);
  std::promise<void> locked;
  int result = -1;
  int caller_lock = -1;
  std::thread caller([&] {
    caller_lock = VyrCore_MutexLock(mutex, -1);
    // Signalled only with the mutex held. The main thread waits for this before it locks,
    // otherwise it could get in first and its lock would prove nothing about the release.
    locked.set_value();
    result = Adec_ResetSoundBlock(e, 0);
    VyrCore_MutexUnlock(mutex);
  });
  locked.get_future().wait();
  EXPECT_EQ(VyrCore_MutexLock(mutex, -1), 0) << "the engine gave the mutex back";
  // The join comes before result and caller_lock are read, as both are plain ints written by the
  // thread.
  caller.join();
  EXPECT_EQ(caller_lock, 0);
  VyrCore_MutexUnlock(mutex);
  VyrCore_MutexDelete(mutex);

  EXPECT_EQ(result, kAdecErrorNoAck);
  // The time base stands still on the manual clock: the poll of bit 2 ends
  // after its read bound (one read before the reset, one for bit 0).
  EXPECT_EQ(chip::sound::reset_reads(), 2u + 100000u);
  // The second write puts back the value read at the start, 0x100, which takes the requests away.
  const std::vector<Write> expected = {{kAdecBlockReset, 0x10D}, {kAdecBlockReset, 0x100}};
  EXPECT_EQ(logged_writes(true), expected) << "the requests are withdrawn and no FIR2 load follows";

  // With a moving time base the poll ends after 20 ms of ticks.
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + kAdecTicksReg, fake_counter, nullptr, nullptr), 0);
  g_fake_ticks = 50000000;
  g_tick_step = 1000;  // one counter read per poll round
  chip::sound::clear_writes();
  EXPECT_EQ(Adec_ResetSoundBlock(e, 0), kAdecErrorNoAck);
  // 20 ms are 554740 ticks. At 1000 ticks a round the limit is reached in round 555, hence the
  // division that rounds up; with the first read and the one for bit 0 that makes 557. The read
  // bound of 100000 is far off.
  EXPECT_EQ(chip::sound::reset_reads(), 2u + (20u * 27737 + 999) / 1000);

  // A failed reset fails initialisation and standard selection as well.
  chip::sound::clear_writes();
  AdecEngine zero = {};
  // Adec_Init resets the block before it touches the record, so a failure has to leave these zeros
  // as they are.
  std::memset(e, 0, sizeof *e);
  EXPECT_EQ(Adec_Init(e), kAdecErrorNoAck);
  EXPECT_EQ(std::memcmp(e, &zero, sizeof zero), 0) << "nothing initialised";
  chip::sound::hold_reset_ack(0);
  ASSERT_EQ(Adec_Init(e), kAdecOk);
  // Now bit 3, the last one polled, is held. The hold is lifted in between so that the engine is
  // properly initialised before a standard is selected.
  chip::sound::hold_reset_ack(0x8);
  chip::sound::clear_writes();
  EXPECT_EQ(Adec_SetStandard(e, 9), kAdecErrorNoAck);
  for (const Write& w : logged_writes()) EXPECT_NE(w.offset, kAdecEngineStatus) << "no status after a failed reset";
}

TEST_F(AdecInit, TheIndirectPortReachesTheSifRegisters) {
  chip::demod::set_sif_level(77);
  // A read first writes the address, shifted up by 8 with bit 31 clear, and then takes the low
  // byte of the same port.
  EXPECT_EQ(Adec_ReadIndirect(kAdecIndSifLevel), 77u);
  EXPECT_EQ(chip::reg_peek(kAdecIndirectPort), 0xF57700u) << "the address first, bit 31 clear";
  // Both arguments are too wide on purpose: 0x1F500 is cut to 0xF500 and 0x1AB to 0xAB. Bit 31
  // marks the word as a write, which gives 0x80F500AB.
  Adec_WriteIndirect(0x1F500, 0x1AB);  // the address is 16 bits, the data a byte
  EXPECT_EQ(chip::reg_peek(kAdecIndirectPort), 0x80F500ABu);
  EXPECT_EQ(chip::demod::peek(kAdecIndSifGain), 0xAB);
  Adec_SetSifGain(0xF);
  EXPECT_EQ(chip::demod::peek(kAdecIndSifGain), 7) << "bits 0-2 of the code";
  EXPECT_EQ(Adec_ReadIndirect(kAdecIndSifGain), 7u);
}

TEST_F(AdecInit, RawRegisterAccessStaysInsideTheBlock) {
  set_reg(0x8E00, 0x11);
  set_reg(0x8DB4, 0x22);
  struct Case {
    uint32_t offset;
    // 0x1B4 is the last offset accepted. The limit is tested on the offset itself before the base
    // is added, so 0xFFFFFFFF cannot wrap round to an address below the block.
    int result;
  } cases[] = {{0, kAdecOk},
               {0x1B4, kAdecOk},
               {0x1B5, kAdecErrorBadParameter},
               {0x1B8, kAdecErrorBadParameter},
               {512, kAdecErrorBadParameter},
               {516, kAdecErrorBadParameter},
               {0xFFFFFFFF, kAdecErrorBadParameter}};
  for (const Case& c : cases) {
    // The marker shows that a refused read leaves the caller's variable untouched.
    uint32_t value = 0xDEAD;
    EXPECT_EQ(Adec_ReadRegister(c.offset, &value), c.result) << c.offset;
    if (c.result != kAdecOk) {
      EXPECT_EQ(value, 0xDEADu) << c.offset;
    }
  }
  uint32_t value = 0;
  EXPECT_EQ(Adec_ReadRegister(0x1B4, &value), kAdecOk);
  EXPECT_EQ(value, 0x22u);
  // The range is checked before the pointer, so only a valid offset, such as 0, reaches the null
  // check and its kAdecErrorBadState.
  EXPECT_EQ(Adec_ReadRegister(0, nullptr), kAdecErrorBadState);

  // With the log emptied, the expected single entry also proves that the refused write reached no
  // register.
  chip::sound::clear_writes();
  EXPECT_EQ(Adec_WriteRegister(512, 0x99), kAdecErrorBadParameter);
  EXPECT_EQ(reg(0x8E00), 0x11u) << "0x8E00 lies past the block";
  EXPECT_EQ(Adec_WriteRegister(0x1B4, 0x33), kAdecOk);
  EXPECT_EQ(reg(0x8DB4), 0x33u);
  const std::vector<Write> expected = {{0x8DB4, 0x33}};
  EXPECT_EQ(logged_writes(), expected);
}

TEST_F(AdecInit, TicksCountDownOnTheBoardsReference) {
  const uint32_t start = Adec_GetTicks();
  // The tick value is the complement of the model's rising counter, so it falls as time passes.
  EXPECT_EQ(start, ~static_cast<uint32_t>(chip::counter_ticks()));
  // The argument is in nanoseconds: 10 ms at 27 MHz are 270000 ticks. The counter falls, so
  // elapsed time is start minus now.
  pc::advance(10000000);  // 10 ms: the model's counter runs at 27 MHz
  EXPECT_EQ(start - Adec_GetTicks(), 270000u);
  EXPECT_EQ(Adec_TicksSince(start), 270000u);

  // A start below the reading: the counter wrapped, one tick less.
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + kAdecTicksReg, fake_counter, nullptr, nullptr), 0);
  g_tick_step = 0;
  g_fake_ticks = 0xFFFFFF00u;
  // 0x100 minus 0xFFFFFF00 is 0x200 in 32 bits; because the start is below the reading, one is
  // taken off, leaving 0x1FF. The second case has the start above the reading and gives the plain
  // difference, 0x300 - 0x100 = 0x200.
  EXPECT_EQ(Adec_TicksSince(0x100), 0x1FFu);
  g_fake_ticks = 0x100;
  EXPECT_EQ(Adec_TicksSince(0x300), 0x200u);
}

}  // namespace
