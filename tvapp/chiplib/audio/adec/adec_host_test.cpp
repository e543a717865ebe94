// The engine's host commands and its monitor step's mailbox.
#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

using AdecCommands = AdecHost;

// The loop leaves out command 0, the one that opens the record, so each id meets an engine that is
// still closed. Unknown ids are told apart from known ones even then: 1, 39 and 40 answer
// kAdecErrorUnknownCommand, not kAdecNotOpened.
TEST_F(AdecCommands, OnARecordNotOpenedOnlyTheCommandsThatNeedNoRecordAnswer) {
  for (uint32_t id = 1; id <= 40; ++id) {
    const int rc = command(id);
    if (id == 1 || id >= 39) {
      EXPECT_EQ(rc, kAdecErrorUnknownCommand) << id;
    } else if (id == 22 || id == 23 || id == 28 || id == 33 || id == 37) {
      EXPECT_EQ(rc, kAdecOk) << id;
    } else {
      EXPECT_EQ(rc, kAdecNotOpened) << id;
    }
  }
  EXPECT_EQ(engine()->opened, 0u);
  // A context without a record, or no context at all, is refused before the command is looked at:
  // even command 0 gets kAdecErrorBadState here.
  AdecEngineContext none{0, 0, 0, nullptr};
  AadcHostCommand c = {0, {}};
  EXPECT_EQ(Adec_HostCommand(&none, &c), kAdecErrorBadState);
  EXPECT_EQ(Adec_HostCommand(nullptr, &c), kAdecErrorBadState);
  EXPECT_EQ(Adec_Monitor(nullptr, 0), kAdecErrorBadState);
  EXPECT_EQ(Adec_CheckInitialized(&context_, 0, &c), kAdecNotOpened);

  // Command 0 opens the record with its defaults; a second one changes nothing.
  engine()->volume = 77;
  // Opening runs the initialisation, which zeroes the record and sets its defaults, so the 77 just
  // stored gives way to 255.
  ASSERT_EQ(command(0), kAdecOk);
  EXPECT_EQ(engine()->opened, 1u);
  EXPECT_EQ(engine()->volume, 255u);
  EXPECT_EQ(engine()->standard, -1);
  EXPECT_EQ(Adec_CheckInitialized(&context_, 0, &c), kAdecOk);
  engine()->volume = 77;
  EXPECT_EQ(command(0), kAdecOk);
  EXPECT_EQ(engine()->volume, 77u);
}

TEST_F(AdecCommands, RunStateChecksAndRangeChecksChangeNothing) {
  ASSERT_EQ(command(0), kAdecOk);
  // These ids need a running engine. The loop after the start holds the opposite group, which is
  // refused while the engine runs; 9 and 11 succeed in between because the engine is still stopped
  // there.
  for (uint32_t id : {6u, 8u, 10u, 14u, 26u, 27u, 31u, 34u, 35u}) EXPECT_EQ(command(id), kAdecErrorRunState) << id;

  // Start needs a rate: the engine stays stopped.
  ASSERT_EQ(command(5, 9), kAdecOk);
  EXPECT_EQ(command(11), kAdecErrorBadParameter);
  EXPECT_EQ(engine()->running, 0u);
  ASSERT_EQ(command(9, 4), kAdecOk);
  ASSERT_EQ(command(11), kAdecOk);
  EXPECT_EQ(engine()->running, 1u);
  for (uint32_t id : {3u, 9u, 11u, 17u, 36u}) EXPECT_EQ(command(id, 1), kAdecErrorRunState) << id;
  AadcHostCommand r{};
  // Command 10 reads back the rate that command 9 stored; it was refused above while the engine
  // stood still.
  ASSERT_EQ(command(10, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 4u);

  EXPECT_EQ(command(13, 10, 2, 0), kAdecErrorBadParameter);
  EXPECT_EQ(engine()->volume, 255u);
  // The refused call differs in its second parameter, 2 instead of 1, and had left the volume at
  // 255. The three reply words are then packed into one number, 0x0A0114, so a single comparison
  // covers them all.
  ASSERT_EQ(command(13, 10, 1, 20), kAdecOk);
  ASSERT_EQ(command(14, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0] << 16 | r.p[1] << 8 | r.p[2], 10u << 16 | 1u << 8 | 20u);

  // The pilot check's parameters are checked before anything is stored.
  engine()->pilotOffset = 5;
  // 31 is refused, so the 99 beside it must not reach pilotOffset, and the parameter and state
  // keep their initial 30 and 111. With 12 the same 99 is stored and the state moves to 100.
  EXPECT_EQ(command(30, 31, 99), kAdecErrorBadParameter);
  EXPECT_EQ(engine()->pilotChkParam, 30u);
  EXPECT_EQ(engine()->pilotOffset, 5);
  EXPECT_EQ(engine()->pilotChkState, 111u);
  ASSERT_EQ(command(30, 12, 99), kAdecOk);
  EXPECT_EQ(engine()->pilotChkState, 100u);
  ASSERT_EQ(command(31, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 99u);

  // Front-end gain codes 7 and 8 are refused; the reply is signed.
  EXPECT_EQ(command(26, 0x17), kAdecErrorBadParameter);
  // The low four bits of 0x1C are 12, which as a signed four-bit number is 12 - 16 = -4.
  ASSERT_EQ(command(26, 0x1C), kAdecOk);
  ASSERT_EQ(command(27, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(static_cast<int32_t>(r.p[0]), -4);

  ASSERT_EQ(command(12), kAdecOk);
  EXPECT_EQ(engine()->running, 0u);
  EXPECT_EQ(command(14), kAdecErrorRunState);
}

TEST_F(AdecCommands, ParameterPairsAndTheOverrideWord) {
  ASSERT_EQ(command(0), kAdecOk);
  // The third parameter is the pair and the fourth the standard, where 0 stands for the selected
  // one; after opening that is -1, so there is no block to write. Pair 7 and standard 21 are out
  // of range.
  EXPECT_EQ(command(19, 1, 2, 0, 0), kAdecErrorBadParameter) << "no standard selected";
  EXPECT_EQ(command(19, 1, 2, 7, 1), kAdecErrorBadParameter);
  EXPECT_EQ(command(19, 1, 2, 0, 21), kAdecErrorBadParameter);
  // Pair 2 covers words 4 and 5 of a block.
  ASSERT_EQ(command(19, 111, 222, 2, 3), kAdecOk);
  EXPECT_EQ(engine()->stdParams[1][4], 111u) << "standard 3 writes standard 1's block";
  EXPECT_EQ(engine()->stdParams[1][5], 222u);
  ASSERT_EQ(command(19, 333, 444, 10, 12), kAdecOk);
  EXPECT_EQ(engine()->stdParams[12][12], 333u) << "pair 10 is the seventh";
  AadcHostCommand r{};
  ASSERT_EQ(command(20, 0, 0, 10, 12, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 333u);
  EXPECT_EQ(r.p[1], 444u);
  EXPECT_EQ(engine()->paramIndex, 10u);

  // While running, a pair of the current standard reaches its thresholds.
  ASSERT_EQ(command(5, 12), kAdecOk);
  ASSERT_EQ(command(9, 4), kAdecOk);
  ASSERT_EQ(command(11), kAdecOk);
  // Standard 0 resolves to the selected 12. Pair 0 is words 0 and 1, whose thresholds sit in the
  // low 16 bits of 0x8C3C and 0x8C38, hence the masks.
  ASSERT_EQ(command(19, 600, 700, 0, 0), kAdecOk);
  EXPECT_EQ(reg(0x8C3C) & 0xFFFF, 600u);
  EXPECT_EQ(reg(0x8C38) & 0xFFFF, 700u);

  // Offset 0x1C0 is the override word: 0x5 becomes its upper half and 0x1234 its lower, giving
  // 0x51234. Offset 0x1B8, refused below, lies just past the last register at 0x1B4.
  ASSERT_EQ(command(22, 0x1C0, 0x1234, 0x5), kAdecOk);
  ASSERT_EQ(command(23, 0x8DC0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[1], 0x51234u);
  ASSERT_EQ(command(22, 0x34, 0xABCD), kAdecOk);
  ASSERT_EQ(command(23, 0x34, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], reg(0x8C34));
  EXPECT_EQ(command(22, 0x1B8, 1), kAdecErrorBadParameter);
}

TEST_F(AdecCommands, TheMailboxRunsACommandOrSetsTheTrace) {
  start(9);
  // Bits 31 and 30 together ask for a command: 0x05 above the low half is its id and 3 its p0. The
  // step clears both bits, even when the command is refused, and still returns 0.
  set_reg(kAdecMailbox, 0xC0050003);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(reg(kAdecMailbox), 0x00050003u);
  EXPECT_EQ(engine()->standard, 9) << "standard 3 was refused";

  set_reg(kAdecMailbox, 0xC0050004);
  step();
  EXPECT_EQ(reg(kAdecMailbox), 0x00050004u);
  EXPECT_EQ(engine()->standard, 4) << "command 5 ran with p0 = 4";

  // 0x25 is 37, and the flag it clears is 1 after initialisation.
  set_reg(kAdecMailbox, 0xC0250000);
  step();
  EXPECT_EQ(engine()->carrierSeekEnable, 0u) << "command 37 with p0 = 0";

  // Bit 31 without bit 30 sets the trace selector from the low bits and runs no command.
  set_reg(kAdecMailbox, 0x80000003);
  step();
  EXPECT_EQ(reg(kAdecMailbox), 0x3u);
  EXPECT_EQ(g_adecWide.traceSelector, 3u);
  // Emptied first so that the search sees only what the next step prints.
  out_.clear();
  step();
  EXPECT_NE(out_.find("|0 0 0 0 \r"), std::string::npos) << out_;

  // Trace 1 shows the pilot frequency from the pilot offset; command 32
  // answers the levels while running.
  engine()->pilotOffset = -92;
  engine()->sc1Level = 0x1234;
  AadcHostCommand r{};
  ASSERT_EQ(command(32, 1, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 0x1234u);
  out_.clear();
  step();
  EXPECT_NE(out_.find("|0x1234 \t0|"), std::string::npos) << out_;
  EXPECT_NE(out_.find("| 15744hz  0| "), std::string::npos) << out_;
}

}  // namespace
