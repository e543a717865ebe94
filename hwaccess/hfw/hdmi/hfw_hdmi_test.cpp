// The HDMI receiver firmware's instance, initialisation, control codes,
// soft resets, pixel replication, waits and the TMDS equaliser, on the
// receiver model.
#include "hwaccess/hfw/hdmi/hfw_hdmi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi_testing.h"
#include "platform/clock/clock.h"

namespace {

using hdmitest::HdmiRx;
using hdmitest::notes;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// The whole of Init's register traffic is compared as one ordered list, so a write that moves,
// doubles or disappears fails even if the registers end with the same contents. A deliberate
// change to the initialisation sequence has to be made in this list as well.
TEST_F(HdmiRx, InitResetsAndProgramsTheReceiverInOrderAndReportsItsIdentity) {
  chip::hdmi_rx::set_identity(0x0101, 0x9A0B, 3);
  // The identity is planted before Init because Init reads it for its notification. The log is
  // emptied last, so that it holds Init's writes alone.
  chip::hdmi_rx::clear_writes();
  ASSERT_EQ(HfwHDMI_Init(dev(), 0, hdmitest::record, hdmitest::kUserWord), HFW_HDMI_OK);

  // The block's reset pulse on the 32-bit chip register, logged as read back.
  const auto resets = hkdtest::event_tap_register_writes(HFW_HDMI_RESET_REG, HFW_HDMI_RESET_REG);
  // The pulse is seen from two sides. The event tap must hold two writes with the reset bit set
  // and then clear, and the model must have counted the same two edges. A single write, or a bit
  // left set, fails here.
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0].value & HFW_HDMI_RESET_BIT, HFW_HDMI_RESET_BIT);
  EXPECT_EQ(resets[1].value & HFW_HDMI_RESET_BIT, 0u);
  ASSERT_EQ(chip::hdmi_rx::reset_edge_count(), 2u);
  EXPECT_TRUE(chip::hdmi_rx::reset_edge(0).set);
  EXPECT_FALSE(chip::hdmi_rx::reset_edge(1).set);
  // This range covers the 0x200 bytes from the receiver's base. Those writes are found in the
  // model's own log instead, which receiver_writes() reads further down.
  EXPECT_TRUE(hkdtest::event_tap_register_writes(HFW_HDMI_REG_BASE, HFW_HDMI_REG_BASE + 0x1FF).empty())
      << "the receiver's own registers are written without the log";

  // clang-format off
  const Writes expected = {
      {PKG_DECO_CTL, 0}, {PKG_DECO_CTL, 0}, {CHIP_CTL, 0xE5}, {INTR_CTL, 0}, {TMDS_CLK_TEST, 0x40},
      {SW_RST, 0x04}, {SW_RST, 0}, {SW_RST, 0x01}, {SW_RST, 0}, {SW_RST, 0x02}, {SW_RST, 0},  // codes 4, 7, 2
      {AUTO_AUD_AND_VID_CTL, 0}, {ACR_CTL1, 0x42}, {ACR_CTL3, 7}, {TMDS_PORT0_EQ, 0x2D}, {TMDS_PORT1_EQ, 0x2D},
      {TMDS_PORT2_EQ, 0x2D}, {TMDS_EQ2, 0x4B}, {TMDS_EQ_VCOM, 0}, {ACR_PLL_DBG2, 0x94}, {TMDS_PLL_CTL_1, 0xE0},
      {TIMI_LOOP_CONF_2, 0x4A},
      {INTR_MASK1, 0x64}, {INTR_MASK2, 0}, {INTR_MASK3, 0}, {INTR_MASK4, 0}, {INTR_MASK5, 1}, {INTR_MASK6, 0},
      {INTR_MASK7, 0},
      {INTR_STAT1, 0xFF}, {INTR_STAT2, 0xFF}, {INTR_STAT3, 0xFF}, {INTR_STAT4, 0xFF}, {INTR_STAT5, 0xFF},
      {INTR_STAT6, 0xFF}, {INTR_STAT7, 0xFF},
      {AUTO_VID_OUTP_FORM_CTL, 0}, {HDMI_MUTE_CTL, 3}, {AUD_OUT_I2S_CTL2, 0}, {AUD_EXP_ENAB0, 0xC7},
      {AUD_EXP_ENAB1, 0x17}, {AUD_EXP_ENAB2, 0}, {AUD_OUT_CTL1, 0x1C}, {AUD_OUT_I2S_CTL1, 0}, {SW_AUTO_RST, 0},
      {DEEP_COLO_CTL, 0},
      {HDMI_MUTE_CTL, 3}, {HDMI_MUTE_CTL, 3},                        // video stop, audio stop
      {SYS_PWR_DWN3, 0}, {SYS_PWR_DWN1, 0}, {CHIP_CTL, 0xE5},         // power automatic in state 2
      {SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0x11}, {SYS_PWR_DWN3, 0x84},  // the automatic search from port 0
  };
  // clang-format on
  EXPECT_EQ(receiver_writes(), expected);

  // Init sends one notification in all. The port search it starts at the end of its writes reports
  // nothing by itself.
  ASSERT_EQ(notes().size(), 1u);
  const hdmitest::Note& n = notes()[0];
  EXPECT_EQ(n.code, HFW_HDMI_NOTIFY_DEVICE_INFO);
  EXPECT_EQ(n.instance, 0u);
  EXPECT_EQ(n.user, hdmitest::kUserWord);
  // The callback gets the address of the instance's own record, not of a temporary, so the pointer
  // stays usable after Init returns but shows whatever the record holds later.
  EXPECT_EQ(n.pointer, &inst().device) << "the data lies in the instance record";
  const auto d = hdmitest::as<HFW_HDMI_DEVICE_INFO>(n);
  EXPECT_EQ(d.deviceId, 0x9A0Bu);
  EXPECT_EQ(d.vendorId, 0x0101u);
  EXPECT_EQ(d.revision, 3u);
  EXPECT_EQ(d.valid, 1u);

  EXPECT_EQ(inst().initialised, 1u);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(inst().portMode, 0u);
  EXPECT_EQ(inst().powerMode, 0u);
  EXPECT_EQ(inst().videoEnabled, 0u);
  EXPECT_EQ(inst().audioEnabled, 0u);
}

TEST_F(HdmiRx, TheResetPulseWaitsTenThousandTicksOnARunningCounter) {
  // A machine of its own on the real clock: the counter runs.
  cpu_.reset();
  // The old machine is destroyed before the new one is built. Assigning make_unique directly would
  // construct the second while the first still existed. The CPU goes before its machine and comes
  // back after it.
  machine_.reset();
  machine_ = std::make_unique<vyrtest::TestMachine>();
  ASSERT_TRUE(machine_->ok());
  cpu_ = std::make_unique<HkCpu>();
  // The instance array is global and outlives the machine, so it is zeroed by hand. Otherwise Init
  // would start from whatever an earlier use had left there.
  std::memset(g_HFW_HDMI_INSTANCE, 0, sizeof g_HFW_HDMI_INSTANCE);
  ASSERT_EQ(HfwHDMI_Init(dev(), 0, hdmitest::record, 0), HFW_HDMI_OK);
  ASSERT_EQ(chip::hdmi_rx::reset_edge_count(), 2u);
  // Only a lower bound is checked, since on a running counter the code between the two edges adds
  // ticks of its own. The set edge is taken from the clear edge, so the unsigned difference stays
  // positive.
  EXPECT_GE(chip::hdmi_rx::reset_edge(1).tick - chip::hdmi_rx::reset_edge(0).tick, 10000u);

  const uint64_t before = chip::counter_ticks();
  // 27000 ticks for 1 ms means a counter of 27 MHz, so the 10000 ticks of the reset pulse are
  // about 0.37 ms.
  HFW_HDMI_WAIT(dev(), 27000);
  EXPECT_GE(chip::counter_ticks() - before, 27000u) << "1 ms";
}

TEST_F(HdmiRx, WaitsEndWhenTheCounterStandsStill) {
  // The test depends on the manual clock, on which ticks pass only when a test moves them. A wait
  // that looked at nothing but the counter would hang here, and so would each Init run on this
  // fixture.
  ASSERT_TRUE(pc::is_manual());
  const uint64_t before = chip::counter_ticks();
  HFW_HDMI_WAIT(dev(), 10000);
  EXPECT_EQ(chip::counter_ticks(), before) << "no time passed, and the wait still ended";
}

TEST_F(HdmiRx, ASecondInitClearsTheTableTimersAndRecordsAndStartsOverFromState2) {
  init();
  HFW_HDMI_EQ_TABLE table = {{2, 2, 2}, {}};
  // Entry 1 of port 0 is given a value other than the 0x2D that Init writes. The SetEqMode call
  // below selects that entry, and only a setting that differs from the registers starts the lock
  // timer.
  table.eqTable[0][1][0] = 0x11;
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 1), HFW_HDMI_OK);
  ASSERT_NE(inst().eqLockTimer, 0u);
  source_720p();
  plug(0);
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_VIDEO_START), HFW_HDMI_OK);
  serve_interrupts();
  // The receiver is driven well past the clock and video stages first, so that the video record,
  // the status word and the timers hold something for the second Init to clear. The assertion
  // after this one proves it for the video record.
  ASSERT_GT(beats_until_state(HFW_HDMI_STATE_AUDIO_UNMUTE, 100), 0);
  ASSERT_EQ(inst().video.valid, 1u);

  notes().clear();
  ASSERT_EQ(HfwHDMI_Init(dev(), 0, hdmitest::record, 7), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(inst().eqCount[0], 0u) << "the table";
  EXPECT_EQ(inst().eqAuto[0], 0u);
  EXPECT_EQ(inst().eqIndex[0], 0u);
  EXPECT_EQ(inst().eqLockTimer, 0u) << "the timers";
  EXPECT_EQ(inst().eqErrorTimer, 0u);
  EXPECT_EQ(inst().video.hTotal, 0u) << "the records";
  EXPECT_EQ(inst().video.valid, 0u);
  EXPECT_EQ(inst().aviPacket[0], 0u);
  EXPECT_EQ(inst().status.status, 0u);
  EXPECT_EQ(inst().videoEnabled, 0u);
  EXPECT_EQ(inst().userData, 7u);
  // The list is compared whole: a restart from a running picture sends the device information and
  // nothing about the lost video or audio.
  EXPECT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_DEVICE_INFO});
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 3u) << "muted again";

  // The receiver is reported again from state 2 on.
  notes().clear();
  // No interrupt is served here, so one beat refreshes and reports the status word while the state
  // stays where Init put it. The source and cable set up earlier are still present in the model,
  // which is why the word is not empty.
  beat();
  ASSERT_EQ(count_of(HFW_HDMI_NOTIFY_SYSTEM_STATUS), 1u);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes()[0]).status, 0x06Fu)
      << "sync, clock, vertical sync, port 0, a cable, HDMI";
}

TEST_F(HdmiRx, Instance1IsMarkedButNeverServed) {
  HFW_HDMI_EQ_INFO eq;
  HFW_HDMI_VIDEO_INFO video;
  HFW_HDMI_AUDIO_INFO audio;
  HFW_HDMI_DEVICE_INFO device;
  HFW_HDMI_GAMUT_INFO gamut;
  HFW_HDMI_SYSTEM_STATUS status;
  HFW_HDMI_EQ_TABLE table = {{1, 1, 1}, {}};
  HFW_HDMI_SPDIF_DEBUG spdif = {};
  HFW_HDMI_I2S_DEBUG i2s = {};
  uint8_t packet[31];
  uint32_t length = 0;
  // The lambda makes all sixteen calls anew each time it runs, so the same list can be compared
  // before and after Init. A braced list is evaluated from left to right, so a mismatch at
  // position n belongs to the n-th call written here.
  auto results = [&] {
    return std::vector<int>{
        HfwHDMI_Control(dev(), 1, HFW_HDMI_COMMAND_VIDEO_START),
        HfwHDMI_ISRHandler(dev(), 1, HFW_HDMI_EVENT_CKDT_CHANGE),
        HfwHDMI_DebugRst(dev(), 1, 0),
        HfwHDMI_SetEqValues(dev(), 1, &table),
        HfwHDMI_GetEqInfo(dev(), 1, &eq),
        HfwHDMI_GetVideoInfo(dev(), 1, &video),
        HfwHDMI_GetAudioInfo(dev(), 1, &audio),
        HfwHDMI_GetDeviceInfo(dev(), 1, &device),
        HfwHDMI_GetGamutInfo(dev(), 1, &gamut),
        HfwHDMI_GetSystemStatus(dev(), 1, &status),
        HfwHDMI_GetAviPkt(dev(), 1, packet, &length),
        HfwHDMI_GetAudPkt(dev(), 1, packet, &length),
        HfwHDMI_GetAcpPkt(dev(), 1, packet, &length),
        HfwHDMI_GetSpdPkt(dev(), 1, packet, &length),
        HfwHDMI_DebugAudioSpdif(dev(), 1, &spdif),
        HfwHDMI_DebugAudioI2S(dev(), 1, &i2s),
    };
  };
  EXPECT_EQ(results(), std::vector<int>(16, HFW_HDMI_NOT_INITIALISED)) << "before its initialisation";
  // SetEqMode stands outside results() because its answer after Init differs from the other
  // sixteen, and that list is compared with a single value.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 1, 1, 0, 0), HFW_HDMI_NOT_INITIALISED);

  chip::hdmi_rx::clear_writes();
  // The answer is a refusal, yet Init has a lasting effect: it fills in the slot. From here on the
  // entry points answer NOT_SERVED instead of NOT_INITIALISED, so callers cannot read the refusal
  // as "nothing happened".
  EXPECT_EQ(HfwHDMI_Init(dev(), 1, hdmitest::record, 0), HFW_HDMI_NOT_SERVED);
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[1].initialised, 1u) << "the slot is marked";
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[1].instance, 1u);
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[1].state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u) << "the receiver is not touched";
  EXPECT_EQ(chip::hdmi_rx::reset_edge_count(), 0u);
  EXPECT_TRUE(notes().empty());

  EXPECT_EQ(results(), std::vector<int>(16, HFW_HDMI_NOT_SERVED));
  // This answer is BAD_INSTANCE although slot 1 exists, so a caller cannot tell from this code
  // alone that the instance number was out of range.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 1, 1, 0, 0), HFW_HDMI_BAD_INSTANCE);
  EXPECT_EQ(fwHDMI_GetSystemStatus(dev(), 1, &status), HFW_HDMI_NOT_SERVED);
  EXPECT_EQ(HfwHDMI_DebugVideo(dev(), 1, 1), HFW_HDMI_NOT_SERVED);
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[0].initialised, 0u) << "instance 0 is untouched";
}

TEST_F(HdmiRx, ArgumentsAreCheckedNullFirstThenRangeThenInitialisation) {
  HFW_HDMI_EQ_TABLE table = {};
  HFW_HDMI_EQ_INFO eq;
  HFW_HDMI_VIDEO_INFO video;
  uint32_t a = 0, b = 0;
  EXPECT_EQ(HfwHDMI_Init(nullptr, 0, hdmitest::record, 0), HFW_HDMI_NULL_POINTER);
  EXPECT_EQ(HfwHDMI_Init(dev(), 0, nullptr, 0), HFW_HDMI_NULL_POINTER);
  EXPECT_EQ(HfwHDMI_Init(dev(), 2, hdmitest::record, 0), HFW_HDMI_BAD_INSTANCE);
  EXPECT_EQ(HfwHDMI_Init(nullptr, 2, nullptr, 0), HFW_HDMI_NULL_POINTER) << "null before range";
  // The calls run while the table is being built, and the loop below only compares stored results.
  // Each first call passes a null device together with instance 2, and each second call passes
  // instance 2 with nothing initialised, so the answers show which check comes first and not
  // merely that each check exists.
  const struct {
    const char* entry;
    int null_device, range, uninitialised;
  } cases[] = {
      {"Control", HfwHDMI_Control(nullptr, 2, 0), HfwHDMI_Control(dev(), 2, 0), HfwHDMI_Control(dev(), 0, 0)},
      {"ISRHandler", HfwHDMI_ISRHandler(nullptr, 2, 7), HfwHDMI_ISRHandler(dev(), 2, 7),
       HfwHDMI_ISRHandler(dev(), 0, 7)},
      {"DebugRst", HfwHDMI_DebugRst(nullptr, 2, 0), HfwHDMI_DebugRst(dev(), 2, 0), HfwHDMI_DebugRst(dev(), 0, 0)},
      {"SetEqValues", HfwHDMI_SetEqValues(nullptr, 2, &table), HfwHDMI_SetEqValues(dev(), 2, &table),
       HfwHDMI_SetEqValues(dev(), 0, &table)},
      {"SetEqMode", HfwHDMI_SetEqMode(nullptr, 2, 1, 0, 0), HfwHDMI_SetEqMode(dev(), 2, 1, 0, 0),
       HfwHDMI_SetEqMode(dev(), 0, 1, 0, 0)},
      {"GetEqInfo", HfwHDMI_GetEqInfo(nullptr, 2, &eq), HfwHDMI_GetEqInfo(dev(), 2, &eq),
       HfwHDMI_GetEqInfo(dev(), 0, &eq)},
      {"GetVideoInfo", HfwHDMI_GetVideoInfo(nullptr, 2, &video), HfwHDMI_GetVideoInfo(dev(), 2, &video),
       HfwHDMI_GetVideoInfo(dev(), 0, &video)},
      {"fwHDMI_GetSystemStatus", fwHDMI_GetSystemStatus(nullptr, 2, &inst().status),
       fwHDMI_GetSystemStatus(dev(), 2, &inst().status), fwHDMI_GetSystemStatus(dev(), 0, &inst().status)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.null_device, HFW_HDMI_NULL_POINTER) << c.entry;
    EXPECT_EQ(c.range, HFW_HDMI_BAD_INSTANCE) << c.entry;
    EXPECT_EQ(c.uninitialised, HFW_HDMI_NOT_INITIALISED) << c.entry;
  }
  EXPECT_EQ(HfwHDMI_SetEqValues(dev(), 0, nullptr), HFW_HDMI_NULL_POINTER);
  EXPECT_EQ(HfwHDMI_GetEqInfo(dev(), 0, nullptr), HFW_HDMI_NULL_POINTER);
  EXPECT_EQ(HfwHDMI_HeartBeat(nullptr, 8), HFW_HDMI_NULL_POINTER);
  // The heartbeat takes no instance number and treats an uninitialised receiver as nothing to do,
  // so it can be called periodically before Init. Only the missing device is an error.
  EXPECT_EQ(HfwHDMI_HeartBeat(dev(), 8), HFW_HDMI_OK) << "an uninitialised receiver is not stepped";
  // Pixel replication checks the device and the range only.
  EXPECT_EQ(HfwHDMI_SetPixelReplication(dev(), 0, 1, 1), HFW_HDMI_OK);
  // Instance 1 answers OK here without ever having been initialised, unlike the sixteen entry
  // points tested above.
  EXPECT_EQ(HfwHDMI_GetPixelReplication(dev(), 1, &a, &b), HFW_HDMI_OK);
  EXPECT_EQ(HfwHDMI_SetPixelReplication(nullptr, 0, 1, 1), HFW_HDMI_NULL_POINTER);
  EXPECT_EQ(HfwHDMI_GetPixelReplication(dev(), 2, &a, &b), HFW_HDMI_BAD_INSTANCE);
  EXPECT_EQ(HfwHDMI_GetPixelReplication(dev(), 0, nullptr, &b), HFW_HDMI_NULL_POINTER);
  // Of all the calls in this test a single one gets as far as a register. The refused replication
  // calls stop before the write.
  EXPECT_EQ(chip::hdmi_rx::write_count(), 1u) << "only the replication write reached the receiver";
}

TEST_F(HdmiRx, ControlCodesSwitchStreamsPowerAndPorts) {
  init();
  // A start writes no register; it records the wish and, from a late state, steps back to the
  // settle state of its stream. A stop mutes at once, video in bit 0 and audio in bit 1 of
  // HDMI_MUTE_CTL, and leaves the state alone. A port change first writes 0xC4 to SYS_PWR_DWN3,
  // then selects, then clears one bit of it: 0x40 for port 0, 0x80 for port 1, 0x04 for port 2.
  // The port mode is 0 for automatic, the port number plus 1, or 4 for none.
  const struct {
    uint32_t code;
    uint32_t state_before;
    Writes writes;
    uint32_t state_after;
    uint32_t port_mode, power_mode, video, audio;
  } cases[] = {
      {HFW_HDMI_COMMAND_VIDEO_START, HFW_HDMI_STATE_RUNNING, {}, HFW_HDMI_STATE_VIDEO_SETTLE, 0, 0, 1, 0},
      {HFW_HDMI_COMMAND_VIDEO_START, HFW_HDMI_STATE_AUDIO_SETTLE, {}, HFW_HDMI_STATE_AUDIO_SETTLE, 0, 0, 1, 0},
      {HFW_HDMI_COMMAND_VIDEO_STOP,
       HFW_HDMI_STATE_RUNNING,
       {{HDMI_MUTE_CTL, 0x01}},
       HFW_HDMI_STATE_RUNNING,
       0,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_AUDIO_START, HFW_HDMI_STATE_AUDIO_UNMUTE, {}, HFW_HDMI_STATE_AUDIO_SETTLE, 0, 0, 0, 1},
      {HFW_HDMI_COMMAND_AUDIO_START, HFW_HDMI_STATE_RUNNING, {}, HFW_HDMI_STATE_AUDIO_SETTLE, 0, 0, 0, 1},
      {HFW_HDMI_COMMAND_AUDIO_START, HFW_HDMI_STATE_VIDEO_SETTLE, {}, HFW_HDMI_STATE_VIDEO_SETTLE, 0, 0, 0, 1},
      {HFW_HDMI_COMMAND_AUDIO_STOP,
       HFW_HDMI_STATE_RUNNING,
       {{HDMI_MUTE_CTL, 0x02}},
       HFW_HDMI_STATE_RUNNING,
       0,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_POWER_AUTO,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0x80}, {SYS_PWR_DWN1, 0}, {CHIP_CTL, 0xE5}},
       HFW_HDMI_STATE_NO_CLOCK,
       0,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_POWER_AUTO, HFW_HDMI_STATE_CLOCK, {{CHIP_CTL, 0xE5}}, HFW_HDMI_STATE_CLOCK, 0, 0, 0, 0},
      {HFW_HDMI_COMMAND_POWER_FORCE_ON,
       HFW_HDMI_STATE_CLOCK,
       {{SYS_PWR_DWN3, 0x80}, {SYS_PWR_DWN1, 0}, {CHIP_CTL, 0xE5}},
       HFW_HDMI_STATE_CLOCK,
       0,
       1,
       0,
       0},
      {HFW_HDMI_COMMAND_POWER_FORCE_OFF,
       HFW_HDMI_STATE_RUNNING,
       {{SYS_PWR_DWN3, 0x81}, {SYS_PWR_DWN1, 1}, {CHIP_CTL, 0}},
       HFW_HDMI_STATE_NO_CLOCK,
       0,
       2,
       0,
       0},
      {HFW_HDMI_COMMAND_SEL_PORT_AUTO,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0x11}, {SYS_PWR_DWN3, 0x84}},
       HFW_HDMI_STATE_NO_CLOCK,
       0,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_SEL_PORT_0,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0x11}, {SYS_PWR_DWN3, 0x84}},
       HFW_HDMI_STATE_NO_CLOCK,
       1,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_SEL_PORT_1,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0x22}, {SYS_PWR_DWN3, 0x44}},
       HFW_HDMI_STATE_NO_CLOCK,
       2,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_SEL_PORT_2,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0x44}, {SYS_PWR_DWN3, 0xC0}},
       HFW_HDMI_STATE_NO_CLOCK,
       3,
       0,
       0,
       0},
      {HFW_HDMI_COMMAND_NO_PORT,
       HFW_HDMI_STATE_NO_CLOCK,
       {{SYS_PWR_DWN3, 0xC4}, {HDMI_PORT_SEL, 0}},
       HFW_HDMI_STATE_NO_CLOCK,
       4,
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    // Back to the state after initialisation (port 0, both muted, core up).
    set(HDMI_MUTE_CTL, 0);
    set(SYS_PWR_DWN3, 0x80);
    set(HDMI_PORT_SEL, 0x11);
    // All rows share one receiver, so the fields a row can change are put back by hand. That keeps
    // each row independent of its place in the table, and the state is set directly without
    // playing through the events that lead to it.
    inst().portMode = 0;
    inst().powerMode = 0;
    inst().videoEnabled = 0;
    inst().audioEnabled = 0;
    inst().state = c.state_before;
    // The log is emptied after the set() calls above, because they are logged like the firmware's
    // own writes.
    chip::hdmi_rx::clear_writes();
    EXPECT_EQ(HfwHDMI_Control(dev(), 0, c.code), HFW_HDMI_OK) << c.code;
    // The lists are compared whole, so an empty one asserts that the code touches no register at
    // all.
    EXPECT_EQ(receiver_writes(), c.writes) << "code " << c.code << " in state " << c.state_before;
    EXPECT_EQ(inst().state, c.state_after) << c.code;
    EXPECT_EQ(inst().portMode, c.port_mode) << c.code;
    EXPECT_EQ(inst().powerMode, c.power_mode) << c.code;
    EXPECT_EQ(inst().videoEnabled, c.video) << c.code;
    EXPECT_EQ(inst().audioEnabled, c.audio) << c.code;
  }
}

TEST_F(HdmiRx, AnUnknownControlCodeAnswers5AndChangesNothing) {
  init();
  // The whole register file is kept, since an empty write log and an unchanged file together rule
  // out both a stray write and a side effect in the model. The helper init() leaves the log empty,
  // so the count below starts from zero.
  const auto before = register_file();
  // Codes 4 and 5 lie in the gap between the stream codes, 0 to 3, and the power codes, from 6 on.
  // 14 and the largest 32-bit value lie above the range.
  for (uint32_t code : {4u, 5u, 14u, 0xFFFFFFFFu}) {
    EXPECT_EQ(HfwHDMI_Control(dev(), 0, code), HFW_HDMI_UNKNOWN_CODE) << code;
  }
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_EQ(register_file(), before);
  EXPECT_EQ(inst().portMode, 0u);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
}

TEST_F(HdmiRx, ControlCodeNamesArePaddedTo32Characters) {
  const struct {
    uint32_t code;
    const char* name;
  } names[] = {
      {0, "HFW_HDMI_COMMAND_VIDEO_START"},     {1, "HFW_HDMI_COMMAND_VIDEO_STOP"},
      {2, "HFW_HDMI_COMMAND_AUDIO_START"},     {3, "HFW_HDMI_COMMAND_AUDIO_STOP"},
      {6, "HFW_HDMI_COMMAND_POWER_AUTO"},      {7, "HFW_HDMI_COMMAND_POWER_FORCE_ON"},
      {8, "HFW_HDMI_COMMAND_POWER_FORCE_OFF"}, {9, "HFW_HDMI_COMMAND_SEL_PORT_AUTO"},
      {10, "HFW_HDMI_COMMAND_SEL_PORT_0"},     {11, "HFW_HDMI_COMMAND_SEL_PORT_1"},
  };
  for (const auto& n : names) {
    std::string padded = n.name;
    // The longest name, the one of code 8, fills the 32 characters exactly and gets no blank. The
    // name of code 1 has 27 characters and gets five. Code that compares these strings must allow
    // for the trailing blanks.
    padded.resize(32, ' ');
    EXPECT_EQ(std::string(getHfwCtrlString(n.code)), padded);
  }
  // The fallback text is not padded: STREQ wants exactly the seven letters, whereas the known
  // names come out at 32 characters.
  for (uint32_t code : {4u, 5u, 12u, 13u, 14u, 100u}) EXPECT_STREQ(getHfwCtrlString(code), "UNKNOWN") << code;
}

TEST_F(HdmiRx, EachSoftResetCodePulsesItsBit) {
  init();
  // The row number is the control code, so the order of the rows matters. Codes 4, 7 and 2 are the
  // three pulses on SW_RST that Init makes, in that order.
  const struct {
    uint32_t reg;
    uint8_t bit;
  } pulses[] = {
      {SW_RST2, 0x02}, {SW_RST2, 0x04}, {SW_RST, 0x02}, {SW_RST2, 0x01}, {SW_RST, 0x04},
      {SW_RST, 0x08},  {SW_RST2, 0x10}, {SW_RST, 0x01}, {SW_RST, 0x10},  {SW_RST2, 0x08},
  };
  set(SW_RST, 0x80);
  set(SW_RST2, 0x80);
  // Bit 7 was set in both registers beforehand and belongs to none of the pulses, so it shows that
  // the neighbouring bits survive. Code 0 must write 0x82 and then 0x80 to SW_RST2; a plain write
  // of the bit would give 0x02 and 0.
  for (uint32_t code = 0; code < 10; ++code) {
    chip::hdmi_rx::clear_writes();
    EXPECT_EQ(HfwHDMI_DebugRst(dev(), 0, code), HFW_HDMI_OK);
    const Writes expected = {{pulses[code].reg, 0x80u | pulses[code].bit}, {pulses[code].reg, 0x80}};
    EXPECT_EQ(receiver_writes(), expected) << "code " << code;
  }
  chip::hdmi_rx::clear_writes();
  // Here the instance is valid and the reset code is not, so BAD_INSTANCE also serves for other
  // arguments out of range.
  EXPECT_EQ(HfwHDMI_DebugRst(dev(), 0, 10), HFW_HDMI_BAD_INSTANCE);
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
}

TEST_F(HdmiRx, PixelReplicationSharesSysCtl1WithItsLowNibble) {
  set(SYS_CTL1, 0x0B);
  // The first value goes to bits 4 and 5, the second to bits 6 and 7: 1 gives 0x10 and 2 gives
  // 0x80, which with the untouched low nibble 0x0B makes 0x9B.
  EXPECT_EQ(HfwHDMI_SetPixelReplication(dev(), 0, 1, 2), HFW_HDMI_OK);
  EXPECT_EQ(reg(SYS_CTL1), 0x9Bu);
  // 9 does not fit in two bits, so a getter that left its outputs alone would be noticed.
  uint32_t first = 9, second = 9;
  EXPECT_EQ(HfwHDMI_GetPixelReplication(dev(), 0, &first, &second), HFW_HDMI_OK);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  // 7 is cut to 3 and 6 to 2, giving 0x30 and 0x80 above the 0x0B. Without the cut the 7 would
  // spill into the bits of the second value.
  EXPECT_EQ(HfwHDMI_SetPixelReplication(dev(), 0, 7, 6), HFW_HDMI_OK);
  EXPECT_EQ(reg(SYS_CTL1), 0xBBu) << "values are cut to their two bits";
}

// ---- The equaliser ------------------------------------------------------------------------------------

// A table of distinct entries: port p, entry k = {0x10 * (p + 1) + k, 0x40 + k, k}.
HFW_HDMI_EQ_TABLE distinct_table(uint32_t count0, uint32_t count1, uint32_t count2) {
  // All four entries of each port are filled whatever the counts say, so an entry used beyond a
  // port's count shows up as a recognisable value.
  HFW_HDMI_EQ_TABLE t = {{count0, count1, count2}, {}};
  for (uint32_t p = 0; p < 3; ++p) {
    for (uint32_t k = 0; k < 4; ++k) {
      // Only the first byte tells the ports apart, because it goes to a register of the port's
      // own. The other two go to TMDS_EQ2 and TMDS_EQ_VCOM, which the ports share. Port 0, entry 2
      // is {0x12, 0x42, 2} and port 2, entry 0 starts with 0x30.
      t.eqTable[p][k][0] = static_cast<uint8_t>(0x10 * (p + 1) + k);
      t.eqTable[p][k][1] = static_cast<uint8_t>(0x40 + k);
      t.eqTable[p][k][2] = static_cast<uint8_t>(k);
    }
  }
  return t;
}

TEST_F(HdmiRx, WithoutATableTheEqualiserDoesNothing) {
  init();
  // The third argument is 1 to step to the next entry first and 0 to write the current one. The
  // last is a port number, or 255 for the port now selected.
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 1, 255), HFW_HDMI_NOT_INITIALISED);
  // The first number after the instance is a mask of ports, bit 0 for port 0, so 7 means all
  // three. Next come automatic or by hand, then the entry index, where 255 leaves the index as it
  // is. That is why the call succeeds although no table has been loaded.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 7, 1, 255), HFW_HDMI_OK);
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 1, 255), HFW_HDMI_NOT_INITIALISED) << "a mode alone is no table";
  EXPECT_EQ(inst().eqLockTimer, 0u);
  set(HDMI_PORT_SEL, 0);
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 7, 0, 255), HFW_HDMI_OK);
  inst().eqAuto[0] = 0;
  EXPECT_EQ(fwHDMI_StartEqLockTimer(dev(), 0), HFW_HDMI_EQ_NOT_AUTOMATIC);
  EXPECT_EQ(receiver_writes(), (Writes{{HDMI_PORT_SEL, 0}})) << "the test's own write alone";
  EXPECT_TRUE(notes().empty());
}

TEST_F(HdmiRx, ANewSettingIsWrittenReportedAndTheLinkRestarted) {
  init();
  plug(0);
  beat();  // the status word names port 0
  notes().clear();
  chip::hdmi_rx::clear_writes();
  // The errors are there to show that a new setting restarts the count: the last write of the
  // sequence goes to ECC_ERR_CNT, after which it reads 0.
  chip::hdmi_rx::add_ecc_errors(9);
  const HFW_HDMI_EQ_TABLE table = distinct_table(4, 4, 4);
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 2), HFW_HDMI_OK);
  // clang-format off
  const Writes expected = {{TMDS_PORT0_EQ, 0x12}, {TMDS_EQ2, 0x42},    {TMDS_EQ_VCOM, 2}, {TMDS_MANU_CTL, 0x0F},
                           {TMDS_MANU_CTL, 9},    {TMDS_MANU_CTL, 0}, {ECC_ERR_CNT, 1}};
  // clang-format on
  EXPECT_EQ(receiver_writes(), expected);
  EXPECT_EQ(reg(ECC_ERR_CNT), 0u) << "the error count restarted";
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_EQ});
  EXPECT_EQ(notes()[0].pointer, &inst().eqInfo);
  const auto info = hdmitest::as<HFW_HDMI_EQ_INFO>(notes()[0]);
  EXPECT_EQ(info.port, 0u);
  EXPECT_EQ(info.automatic, 1u);
  EXPECT_EQ(info.index, 2u);
  EXPECT_EQ(info.status, 1u) << "a new setting was written";
  EXPECT_EQ(inst().eqIndex[0], 2u);
  EXPECT_EQ(inst().eqSaved[0], 2u);
  EXPECT_EQ(inst().eqLockTimer, 900u) << "automatic with a new setting: the lock timer runs";

  // Stepping goes round the port's entries.
  inst().eqIndex[0] = 3;
  // The index moves from 3 to 4, which is the port's count, and so wraps to 0.
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 1, 255), HFW_HDMI_EQ_WRITTEN);
  EXPECT_EQ(inst().eqIndex[0], 0u);
  EXPECT_EQ(reg(TMDS_PORT0_EQ), 0x10u);
  // A port by hand stays where it is.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 0, 255), HFW_HDMI_OK);
  EXPECT_EQ(inst().eqLockTimer, 0u) << "by hand: the lock timer stops";
  // OK instead of EQ_WRITTEN: by hand the step is not taken, and entry 0 is already in the
  // registers, so there is nothing to write.
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 1, 255), HFW_HDMI_OK);
  EXPECT_EQ(inst().eqIndex[0], 0u);
  // Other ports' registers by port number.
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 0, 2), HFW_HDMI_EQ_WRITTEN);
  EXPECT_EQ(reg(TMDS_PORT2_EQ), 0x30u);
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 0, 3), HFW_HDMI_NULL_POINTER) << "no port 3";
  set(HDMI_PORT_SEL, 0);
  // With 255 the port comes from HDMI_PORT_SEL, so clearing that register leaves nothing to
  // resolve. This has an answer of its own, apart from the one for a port number that does not
  // exist.
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 0, 255), HFW_HDMI_NO_ACTIVE_PORT);
}

TEST_F(HdmiRx, EntriesAlreadyInTheRegistersWriteNothingSendNothingAndKeepTheErrorCount) {
  init();
  HFW_HDMI_EQ_TABLE table = distinct_table(2, 2, 2);
  table.eqTable[0][0][0] = 0x2D;  // what initialisation wrote
  table.eqTable[0][0][1] = 0x4B;
  table.eqTable[0][0][2] = 0x00;
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  // The planted errors would be lost if the link were restarted, so the 5 read back below shows
  // that the restart was skipped along with the writes.
  chip::hdmi_rx::add_ecc_errors(5);
  chip::hdmi_rx::clear_writes();
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 255), HFW_HDMI_OK);
  EXPECT_EQ(fwHDMI_SetEqualizer(dev(), 0, 0, 0), HFW_HDMI_OK);
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(reg(ECC_ERR_CNT), 5u);
  EXPECT_EQ(inst().eqLockTimer, 0u) << "nothing new: the lock timer is not started";
}

TEST_F(HdmiRx, BeforeSyncASettingIsTriedFor600Milliseconds) {
  init();
  chip::hdmi_rx::set_port(0, {true, false, false, false, true});  // a cable, no clock yet
  const HFW_HDMI_EQ_TABLE table = distinct_table(3, 3, 3);
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 255), HFW_HDMI_OK);
  ASSERT_EQ(inst().eqLockTimer, 900u);
  notes().clear();
  // A beat is 8 ms here: 74 of them take 592 from 900 and leave 308. The next one reaches 300, the
  // point at which a setting without sync is given up, so each entry gets 75 beats or 600 ms.
  beat(74);
  EXPECT_EQ(inst().eqIndex[0], 0u);
  EXPECT_EQ(inst().eqLockTimer, 308u);
  beat();  // 300 ms or less left before sync: the step comes at once
  EXPECT_EQ(inst().eqIndex[0], 1u);
  EXPECT_EQ(reg(TMDS_PORT0_EQ), 0x11u);
  EXPECT_EQ(inst().eqLockTimer, 900u) << "started again";
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_EQ), 1u);
  beat(75);
  EXPECT_EQ(inst().eqIndex[0], 2u);
  beat(75);
  EXPECT_EQ(inst().eqIndex[0], 0u) << "round the port's three entries";
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
}

TEST_F(HdmiRx, TheLockTimerStepsWhenItRunsOutAndBeforeSyncWith300MillisecondsLeft) {
  init();
  const HFW_HDMI_EQ_TABLE table = distinct_table(4, 4, 4);
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 255), HFW_HDMI_OK);
  // The result is 1 only when the timer has run out completely. The early step at 300 ms before
  // sync also moves to the next entry and restarts the timer, but answers 0. An error window opens
  // only when the timer runs out after sync, so the last row gives 1 and still opens none.
  const struct {
    uint32_t state, left, elapsed;
    int result;
    uint32_t left_after, index_after, window_after;
  } cases[] = {
      {HFW_HDMI_STATE_NO_CLOCK, 0, 8, 0, 0, 0, 0},      // not running
      {HFW_HDMI_STATE_NO_CLOCK, 900, 8, 0, 892, 0, 0},  // counts down
      {HFW_HDMI_STATE_NO_CLOCK, 309, 8, 0, 301, 0, 0},  // 301 left
      {HFW_HDMI_STATE_NO_CLOCK, 308, 8, 0, 900, 1, 0},  // 300 left before sync: stepped, started again
      {HFW_HDMI_STATE_CLOCK, 100, 8, 0, 900, 1, 0},
      {HFW_HDMI_STATE_VIDEO_SETTLE, 308, 8, 0, 300, 0, 0},  // after sync the whole 900 ms
      {HFW_HDMI_STATE_VIDEO_SETTLE, 8, 8, 1, 900, 1, 300},  // run out: stepped, with a new error window
      {HFW_HDMI_STATE_RUNNING, 5, 8, 1, 900, 1, 300},
      {HFW_HDMI_STATE_NO_CLOCK, 8, 8, 1, 900, 1, 0},
  };
  for (const auto& c : cases) {
    inst().eqIndex[0] = 0;
    // A row that stepped leaves entry 1 in the registers, so this call may write and report. The
    // timers are therefore set and the notifications cleared after it, not before.
    fwHDMI_SetEqualizer(dev(), 0, 0, 0);  // entry 0 in the registers
    inst().state = c.state;
    inst().eqLockTimer = c.left;
    inst().eqErrorTimer = 0;
    notes().clear();
    EXPECT_EQ(fwHDMI_CheckEqLockTimer(dev(), 0, c.elapsed), c.result) << c.state << " " << c.left;
    EXPECT_EQ(inst().eqLockTimer, c.left_after) << c.state << " " << c.left;
    EXPECT_EQ(inst().eqIndex[0], c.index_after) << c.state << " " << c.left;
    EXPECT_EQ(reg(TMDS_PORT0_EQ), 0x10u + c.index_after) << c.state << " " << c.left;
    // The expected index doubles as the expected number of notifications. That holds because each
    // row starts from entry 0 and steps at most once.
    EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_EQ), c.index_after) << "a step is reported";
    EXPECT_EQ(inst().eqErrorTimer, c.window_after) << c.state << " " << c.left;
  }
  EXPECT_EQ(fwHDMI_StopEqLockTimer(dev(), 0), HFW_HDMI_OK);
  // The answer 1 alone does not say that a window was opened; the timer has to be looked at as
  // well.
  EXPECT_EQ(fwHDMI_StartEqErrTimer(dev(), 0), 1) << "no error window without the lock timer";
  EXPECT_EQ(inst().eqErrorTimer, 0u) << "and none opened";
}

// Port 0 with a table and automatic stepping, brought to state 4 with the
// video not started, so that it stays there.
class HdmiEqualiserWindow : public HdmiRx {
 protected:
  // The order matters. The table and the automatic mode come before the cable, so that the lock
  // timer is already running when the video appears; without it no error window would open. The
  // interrupts bring the state to CLOCK, and one beat then brings it to VIDEO_SETTLE. An assertion
  // that fails in here keeps the test body from running.
  void SetUp() override {
    HdmiRx::SetUp();
    init();
    const HFW_HDMI_EQ_TABLE table = distinct_table(4, 4, 4);
    ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
    ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 255), HFW_HDMI_OK);
    source_720p();
    plug(0);
    ASSERT_EQ(serve_interrupts(), (std::vector<uint32_t>{HFW_HDMI_EVENT_SCDT_CHANGE, HFW_HDMI_EVENT_CKDT_CHANGE}));
    ASSERT_EQ(inst().state, HFW_HDMI_STATE_CLOCK);
    ASSERT_EQ(beats_until_state(HFW_HDMI_STATE_VIDEO_SETTLE, 3), 1);
    ASSERT_EQ(inst().eqErrorTimer, 300u) << "the error window opened with the video";
    // The setting written above has already been reported, so the notifications are cleared and
    // the tests count only their own.
    notes().clear();
  }
};

TEST_F(HdmiEqualiserWindow, ErrorsAfterTheFirst50MillisecondsStepTheSetting) {
  // Three errors are enough for a step, while the next test adds two and the setting is accepted.
  // They are added before the first beat and stay in the count, so they take effect once the quiet
  // period is over.
  chip::hdmi_rx::add_ecc_errors(3);
  // Seven beats are 56 ms, yet no step has come: the seventh starts with 252 ms left, still inside
  // the first 50 ms, and ends at 244. The eighth is the first to start with less than 250 left.
  beat(7);
  EXPECT_EQ(inst().eqIndex[0], 0u) << "errors in the first 50 ms are ignored";
  EXPECT_EQ(inst().eqErrorTimer, 244u);
  beat();
  EXPECT_EQ(inst().eqIndex[0], 1u);
  EXPECT_EQ(reg(TMDS_PORT0_EQ), 0x11u);
  EXPECT_EQ(reg(ECC_ERR_CNT), 0u);
  EXPECT_EQ(inst().eqErrorTimer, 300u) << "a new window for the new setting";
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_EQ), 1u);
}

TEST_F(HdmiEqualiserWindow, AWindowWithoutErrorsAcceptsTheSetting) {
  // The count is not zero: two errors in a window are tolerated.
  chip::hdmi_rx::add_ecc_errors(2);
  // 37 beats take 296 of the 300 ms and leave 4, so the window is still open. The 38th asks for 8
  // and must end it at 0 without wrapping below.
  beat(37);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_EQ), 0u);
  beat();
  EXPECT_EQ(inst().eqErrorTimer, 0u);
  EXPECT_EQ(inst().eqLockTimer, 0u) << "the lock timer stops";
  ASSERT_EQ(count_of(HFW_HDMI_NOTIFY_EQ), 1u);
  const auto info = hdmitest::as<HFW_HDMI_EQ_INFO>(notes().back());
  EXPECT_EQ(info.status, 3u) << "accepted";
  EXPECT_EQ(info.port, 0u);
  EXPECT_EQ(info.index, 0u);
  HFW_HDMI_EQ_INFO now;
  ASSERT_EQ(HfwHDMI_GetEqInfo(dev(), 0, &now), HFW_HDMI_OK);
  // GetEqInfo works the stage out from the present state and timers, so it agrees here with the
  // notification sent when the window closed.
  EXPECT_EQ(now.status, 3u) << "state 4 without a window";
  // 200 beats are 1600 ms, longer than the 900 ms of the lock timer, so a timer still running
  // would have stepped the setting by now.
  beat(200);
  EXPECT_EQ(inst().eqIndex[0], 0u) << "and kept";
}

TEST_F(HdmiRx, EqualiserInfoNamesThePortOfTheStatusWordAndTheStage) {
  init();
  HFW_HDMI_EQ_INFO info;
  ASSERT_EQ(HfwHDMI_GetEqInfo(dev(), 0, &info), HFW_HDMI_OK);
  // The port is taken from the status word, which no beat has filled yet. 0xFF keeps "no port"
  // apart from port 0.
  EXPECT_EQ(info.port, 0xFFu) << "no port in the status word";
  EXPECT_EQ(info.automatic, 0u);
  EXPECT_EQ(info.status, 0u);
  chip::hdmi_rx::set_port(1, {true, false, false, false, true});
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_SEL_PORT_1), HFW_HDMI_OK);
  const HFW_HDMI_EQ_TABLE table = distinct_table(4, 4, 4);
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  // Mask 2 addresses port 1 alone, and index 3 is its last entry.
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 2, 1, 3), HFW_HDMI_OK);
  // Selecting the port is not enough for GetEqInfo; the beat brings the new port into the status
  // word.
  beat();
  ASSERT_EQ(HfwHDMI_GetEqInfo(dev(), 0, &info), HFW_HDMI_OK);
  EXPECT_EQ(info.port, 1u);
  EXPECT_EQ(info.automatic, 1u);
  EXPECT_EQ(info.index, 3u);
  EXPECT_EQ(info.status, 0u) << "state 2";
  inst().state = HFW_HDMI_STATE_CLOCK;
  ASSERT_EQ(HfwHDMI_GetEqInfo(dev(), 0, &info), HFW_HDMI_OK);
  EXPECT_EQ(info.status, 1u);
  // The state and the timer are set by hand to reach the remaining stage. An open window gives 2;
  // in a state past sync without one the answer would be 3, as in the accepted window above.
  inst().eqErrorTimer = 100;
  inst().state = HFW_HDMI_STATE_RUNNING;
  ASSERT_EQ(HfwHDMI_GetEqInfo(dev(), 0, &info), HFW_HDMI_OK);
  EXPECT_EQ(info.status, 2u) << "the error window runs";
  EXPECT_EQ(fwHDMI_GetActivePortIdx(dev()), 1u);
  set(HDMI_PORT_SEL, 0);
  // Unlike GetEqInfo, this helper reads the selection register and has no value for "none", so a
  // caller that must tell the two apart cannot rely on its 0.
  EXPECT_EQ(fwHDMI_GetActivePortIdx(dev()), 0u) << "none selected reads as port 0";
}

// The mended equaliser limits: a count above the four entries of a port, or
// an index at or above a port's count, would have the stepping read outside
// the table into the receiver's registers. Both are refused with 6.
TEST_F(HdmiRx, ACountAbove4OrAnIndexOutsideThePortsEntriesIsRefusedWithNothingStored) {
  init();
  const HFW_HDMI_EQ_TABLE good = distinct_table(4, 2, 4);
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &good), HFW_HDMI_OK);
  // The snapshot is taken after the valid table is loaded, as it must match after all the refused
  // calls below.
  const auto registers = register_file();
  chip::hdmi_rx::clear_writes();

  HFW_HDMI_EQ_TABLE too_many = distinct_table(4, 5, 4);
  // The fault is in port 1's count, but a byte of port 0 is changed too. If the table were copied
  // port by port before the check, 0x77 would be found in port 0.
  too_many.eqTable[0][0][0] = 0x77;
  EXPECT_EQ(HfwHDMI_SetEqValues(dev(), 0, &too_many), HFW_HDMI_BAD_INSTANCE);
  EXPECT_EQ(inst().eqCount[1], 2u) << "the table loaded before stays";
  EXPECT_EQ(inst().eqTable[0][0][0], 0x10u);

  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 4), HFW_HDMI_BAD_INSTANCE) << "port 0 has entries 0 to 3";
  // Mask 3 means ports 0 and 1. Index 2 would be valid for port 0 alone, so this call shows that
  // all the ports named are checked before any of them is changed.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 3, 1, 2), HFW_HDMI_BAD_INSTANCE) << "port 1 has entries 0 and 1";
  EXPECT_EQ(inst().eqIndex[0], 0u);
  EXPECT_EQ(inst().eqSaved[0], 0u);
  EXPECT_EQ(inst().eqAuto[0], 0u) << "nothing stored, not even the mode";
  EXPECT_EQ(inst().eqAuto[1], 0u);
  EXPECT_EQ(register_file(), registers) << "the register file is unchanged";
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_TRUE(notes().empty());

  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 1, 1, 3), HFW_HDMI_OK) << "the last entry of port 0";
  EXPECT_EQ(inst().eqIndex[0], 3u);
  EXPECT_EQ(reg(TMDS_PORT0_EQ), 0x13u);
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 2, 1, 255), HFW_HDMI_OK) << "255 keeps the index";
  const HFW_HDMI_EQ_TABLE none = distinct_table(0, 0, 0);
  EXPECT_EQ(HfwHDMI_SetEqValues(dev(), 0, &none), HFW_HDMI_OK) << "no table is a table";
  // An index must be below the port's count, so with a count of 0 even index 0 is refused. Only
  // 255, which selects no entry, can be used on such a port.
  EXPECT_EQ(HfwHDMI_SetEqMode(dev(), 0, 4, 0, 0), HFW_HDMI_BAD_INSTANCE) << "a port without entries takes no index";
}

}  // namespace
