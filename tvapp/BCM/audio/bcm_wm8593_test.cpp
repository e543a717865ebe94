// The audio codec driver against the WM8593 model on I2C port 0: the
// register set loaded on its own thread, the input selection that waits for
// it, the mute groups, and the bus retries, on the manual clock.
#include "tvapp/BCM/audio/bcm_wm8593.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/hdmi/bcm_hdmi_testing.h"

namespace {

using bcmtest::kMs;

constexpr uint32_t kPinLevels = 0xA78;

std::vector<chip::wm8593::Wm8593Write> writes_since(uint32_t from) {
  std::vector<chip::wm8593::Wm8593Write> w(chip::wm8593::kWm8593WriteLog);
  int n = 0;
  chip::wm8593::writes(w.data(), static_cast<int>(w.size()), from, &n);
  w.resize(static_cast<size_t>(n));
  return w;
}
uint32_t write_count() { return chip::wm8593::writes(nullptr, 0); }

class Codec : public bcmtest::ChipBoard {
 protected:
  // Loads the register set: the task's one pause (after the third write)
  // ends on the clock.
  void load() {
    ASSERT_EQ(wm8593_Init(), 0);
    ASSERT_TRUE(sleeping());
    pc::advance(1000 * kMs);
    ASSERT_TRUE(wm8593_HostJoin());
    ASSERT_TRUE(wm8593_IsInitialised());
  }
};

TEST_F(Codec, TheRegisterSetIsWrittenInOrderOneSecondAfterItsThirdWrite) {
  const uint32_t at = write_count();
  ASSERT_EQ(wm8593_Init(), 0);
  ASSERT_TRUE(sleeping());
  EXPECT_EQ(chip::reg_peek(kPinLevels) & 0x04u, 0x04u) << "powered before the writes";
  EXPECT_EQ(writes_since(at).size(), 3u);
  EXPECT_FALSE(wm8593_IsInitialised());
  pc::advance(999 * kMs);
  EXPECT_EQ(writes_since(at).size(), 3u);
  pc::advance(1 * kMs);
  ASSERT_TRUE(wm8593_HostJoin());
  const auto w = writes_since(at);
  ASSERT_EQ(w.size(), static_cast<size_t>(kWm8593InitWrites));
  for (int i = 0; i < kWm8593InitWrites; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(w[i].reg, kWm8593InitTable[i].reg);
    EXPECT_EQ(w[i].value, kWm8593InitTable[i].value);
  }
  EXPECT_EQ(w[3].time_ns - w[2].time_ns, 1000 * kMs);
  EXPECT_EQ(w.back().time_ns, w[3].time_ns) << "the rest at once";
  EXPECT_EQ(kWm8593InitTable[0].reg, 0x23);
  EXPECT_EQ(kWm8593InitTable[35].value, 0x01CB);
  EXPECT_EQ(chip::wm8593::read_register(0x1A), 0x0180);
  EXPECT_EQ(chip::reg_peek(kPinLevels) & 0x08u, 0u) << "unmuted at the end";
  EXPECT_EQ(chip::reg_peek(0x920), 0x44u);
  EXPECT_EQ(chip::reg_peek(0x958), 0x3FFu);
  // The transactions on the bus: {register, high, low} to 0x34.
  EXPECT_EQ(bcmtest::transactions(chip::wm8593::transactions, 0).front(), "34 23 00 15");
}

TEST_F(Codec, AnEarlyInputSelectionWaitsForTheRegisterSet) {
  const uint32_t at = write_count();
  ASSERT_EQ(wm8593_Init(), 0);
  ASSERT_TRUE(sleeping());
  bcmtest::Call<int> select([] { return WM8593_SetInput(4); });
  ASSERT_TRUE(sleeping(2));
  pc::advance(990 * kMs);
  EXPECT_FALSE(select.done());
  pc::advance(10 * kMs);
  ASSERT_TRUE(wm8593_HostJoin());
  pc::advance(10 * kMs);  // its next look
  ASSERT_TRUE(boardtest::eventually([&] { return select.done(); }));
  EXPECT_EQ(select.result(), 0);
  const auto w = writes_since(at);
  ASSERT_EQ(w.size(), static_cast<size_t>(kWm8593InitWrites + 1));
  EXPECT_EQ(w.back().reg, 0x1E);
  EXPECT_EQ(w.back().value, 0x05B3);
  EXPECT_TRUE(tap_->has("=======Composite_0========\n"));
}

TEST_F(Codec, InputSelectionWithoutTheRegisterSetGivesUpAfter1002Waits) {
  const uint32_t at = write_count();
  bcmtest::Call<int> select([] { return WM8593_SetInput(2); });
  ASSERT_TRUE(sleeping());
  pc::advance(10010 * kMs);
  EXPECT_FALSE(select.done()) << "1001 waits";
  pc::advance(10 * kMs);
  ASSERT_TRUE(boardtest::eventually([&] { return select.done(); }));
  EXPECT_EQ(select.result(), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:WM8593_SetInput failed, not inited\n $@\n"));
  EXPECT_TRUE(writes_since(at).empty());
}

TEST_F(Codec, EachSourceSelectsItsInput) {
  load();
  // The HDMI inputs ask the receiver whether the source is DVI; the chip
  // library's threads that carry its answers pause in real time.
  VyrCore_HostSetSleeper(nullptr);
  bcmtest::HdmiReceiver rx;
  ASSERT_TRUE(rx.open());
  struct Case {
    uint32_t source;
    int32_t dvi;
    std::vector<uint16_t> writes;
    const char* line;
  } cases[] = {
      {2, 0, {0x05A2}, "=======SVideo=============\n"},
      {4, 0, {0x05B3}, "=======Composite_0========\n"},
      {6, 0, {0x0591}, nullptr},
      {8, 0, {0x06FF}, "=======================IT IS NOT DVI !!!===============\n"},
      {10, 1, {0x06FF, 0x0580}, "=======================IT IS DVI !!!=================\n"},
      {12, 0, {0x05C4}, nullptr},
      {3, 0, {}, nullptr},
      {13, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    bcmtest::HdmiReceiver::status(2, 1, c.dvi ? 0 : 1);
    tap_->mark();
    const uint32_t at = write_count();
    EXPECT_EQ(WM8593_SetInput(c.source), 0);
    std::vector<uint16_t> got;
    for (const auto& w : writes_since(at)) {
      EXPECT_EQ(w.reg, 0x1E);
      got.push_back(w.value);
    }
    EXPECT_EQ(got, c.writes);
    if (c.line) {
      EXPECT_EQ(tap_->count(c.line), 1u);
    }
  }
  rx.close();
}

TEST_F(Codec, MuteGroupsAndTheWholeMute) {
  load();
  const uint16_t start = chip::wm8593::read_register(0x1A);  // 0x0180
  wm8593_MuteAll(0, 1);
  for (uint8_t r : {0x13, 0x14, 0x15, 0x16, 0x17, 0x18}) EXPECT_EQ(chip::wm8593::read_register(r), 0x184) << int(r);
  EXPECT_EQ(chip::wm8593::read_register(0x1A), start | 0x66 | 0x18 | 0x06);
  wm8593_MuteAll(0, 0);
  // Unmuting leaves 0x13 and 0x14 muted.
  EXPECT_EQ(chip::wm8593::read_register(0x13), 0x184);
  EXPECT_EQ(chip::wm8593::read_register(0x14), 0x184);
  for (uint8_t r : {0x15, 0x16, 0x17, 0x18}) EXPECT_EQ(chip::wm8593::read_register(r), 0x10C) << int(r);
  EXPECT_EQ(chip::wm8593::read_register(0x1A), start);
  // Group A's unmute keeps bits 0x06.
  wm8593_MuteGroupA(1);
  wm8593_MuteGroupA(0);
  EXPECT_EQ(chip::wm8593::read_register(0x1A), start | 0x06);
  // Each group reads 0x1A first and writes it last.
  const uint32_t at = bcmtest::wm8593_count();
  wm8593_MuteGroupB(1);
  const auto b = bcmtest::transactions(chip::wm8593::transactions, at);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0], "34 1A");
  EXPECT_EQ(b[1].substr(0, 2), "35");
  EXPECT_EQ(b[2], "34 15 01 84");
  EXPECT_EQ(b[3], "34 16 01 84");
  EXPECT_EQ(b[4].substr(0, 5), "34 1A");
}

TEST_F(Codec, StandbyMutesAndPowersDown) {
  load();
  wm8593_Standby();
  EXPECT_EQ(chip::reg_peek(kPinLevels) & 0x0Cu, 0x08u) << "mute on, power off";
  EXPECT_NE(chip::reg_peek(0xA70) & 0x0Cu, 0u);
  EXPECT_EQ(chip::reg_peek(0xA74) & 0x0Cu, 0x0Cu) << "both driven";
  for (uint8_t r : {0x13, 0x14, 0x15, 0x16, 0x17, 0x18}) EXPECT_EQ(chip::wm8593::read_register(r), 0x184) << int(r);
}

TEST_F(Codec, BusOperationsAreTriedFiveTimes) {
  uint16_t v = 0;
  // A write taken at the third attempt says so.
  chip::wm8593::fail_starts(2);
  tap_->mark();
  EXPECT_EQ(WM8593_Write(0x05, 0x1234), 0);
  EXPECT_EQ(chip::wm8593::read_register(0x05), 0x1234);
  EXPECT_EQ(tap_->count(" Try = 3\n $@\n"), 1u) << tap_->text();
  EXPECT_EQ(tap_->count("@$ BCM:$$$ WM8593_Write:"), 1u);
  // Five failures: reported, and answered as a failure.
  chip::wm8593::fail_starts(5);
  EXPECT_NE(WM8593_Write(0x05, 0x4321), 0);
  EXPECT_EQ(chip::wm8593::read_register(0x05), 0x1234);
  EXPECT_TRUE(tap_->has("@$ BCM:WM8593_Write error = 0x1 $@\n"));
  // A read whose register byte fails five times answers failure, not
  // bytes that were never read.
  v = 0xBEEF;
  chip::wm8593::fail_starts(5);
  EXPECT_NE(WM8593_Read(0x05, &v), 0);
  EXPECT_EQ(v, 0xBEEF);
  EXPECT_TRUE(tap_->has("@$ BCM:WM8593_Read VyrCore_I2cWrite error = 0x1 $@\n"));
  // Answered again: the value.
  EXPECT_EQ(WM8593_Read(0x05, &v), 0);
  EXPECT_EQ(v, 0x1234);
  // A group whose read of 0x1A fails does not write a made-up value back.
  chip::wm8593::fail_starts(5);
  const uint32_t at = write_count();
  wm8593_MuteGroupB(1);
  for (const auto& w : writes_since(at)) EXPECT_NE(w.reg, 0x1A);
  // No output pointer: no bus, no lock.
  const uint32_t before = bcmtest::wm8593_count();
  EXPECT_EQ(WM8593_Read(0x05, nullptr), 0);
  EXPECT_EQ(bcmtest::wm8593_count(), before);
}

TEST_F(Codec, TheConsoleDumpsRegisters1To46) {
  chip::wm8593::fail_starts(0);
  ASSERT_EQ(wm8593_WriteLocked(0x2E, 0x00AB), 0);
  uint16_t v = 0;
  EXPECT_EQ(wm8593_ReadLocked(0x2E, &v), 0);
  EXPECT_EQ(v, 0x00AB);
  tap_->mark();
  wm8593_DumpRegs();
  EXPECT_EQ(tap_->count("WM8593 reg["), 46u);
  EXPECT_TRUE(tap_->has("WM8593 reg[1] = 0x00\n"));
  EXPECT_TRUE(tap_->has("WM8593 reg[46] = 0xAB\n"));
  EXPECT_FALSE(tap_->has("WM8593 reg[47]"));
  EXPECT_EQ(wm8593_InitHook(), 0);
  EXPECT_EQ(wm8593_StandbyHook(), 0);
}

}  // namespace
