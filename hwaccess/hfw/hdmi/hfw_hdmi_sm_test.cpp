// The HDMI receiver firmware's state machine on the receiver model: the
// bring-up from no clock to running picture and sound, the automatic port
// search, the supervision in the running state, the interrupt events and
// the system-status word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hfw/hdmi/hfw_hdmi_testing.h"

namespace {

using hdmitest::HdmiRx;
using hdmitest::notes;

// Shared fixture for the state tests. The expected numbers rest on two scales. One heartbeat
// stands for 8 ms, so 504 ms is 63 beats and 200 ms is 25. The states run 2 no clock, 3 clock, 4
// video settling, 5 audio settling, 6 audio unmute, 7 running.
class HdmiStates : public HdmiRx {
 protected:
  // The source's packet buffers filled past the InfoFrames, so that what is
  // copied shows.
  static void source_with_full_buffers() {
    source_720p();
    std::vector<uint8_t> avi = hdmitest::avi_infoframe({0, 1, 0, 2, 2, 2, 8, 0, 0, 0, 0, 4, 0, 0, 0});
    std::vector<uint8_t> aif = hdmitest::audio_infoframe({1, 1, 3, 0, 0, 0});
    // Both buffers are filled up to 31 bytes with nonzero values that depend on the index: byte 19
    // of the AVI buffer holds 0xA0 + 19 = 0xB3. A zero in a packet read back therefore means that
    // the byte was not copied, not that the source sent zero.
    for (size_t i = avi.size(); i < 31; ++i) avi.push_back(static_cast<uint8_t>(0xA0 + i));
    for (size_t i = aif.size(); i < 31; ++i) aif.push_back(static_cast<uint8_t>(0xB0 + i));
    hdmitest::send_packet(HFW_HDMI_AVI_BUFFER, avi);
    hdmitest::send_packet(HFW_HDMI_AUDIO_BUFFER, aif);
  }
  // A 720p HDMI source with sound on port 0, started, served by interrupts
  // and heartbeats into the running state with its audio reported.
  static void to_running() {
    // Starts with init(), so a test may call this helper again to get a fresh running receiver
    // after an event has changed masks, state or records. It returns void because the gtest ASSERT
    // macros need that.
    init();
    source_with_full_buffers();
    ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_VIDEO_START), HFW_HDMI_OK);
    ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_AUDIO_START), HFW_HDMI_OK);
    plug(0);
    // Raised before the interrupts are served, so that one call handles sync, clock and audio
    // together. The expected list also fixes the order in which they are handled.
    chip::hdmi_rx::raise_event(HFW_HDMI_EVENT_GOT_AUDIO);
    ASSERT_EQ(serve_interrupts(), (std::vector<uint32_t>{HFW_HDMI_EVENT_SCDT_CHANGE, HFW_HDMI_EVENT_CKDT_CHANGE,
                                                         HFW_HDMI_EVENT_GOT_AUDIO}));
    // Stops at the first audio InfoFrame notification, the last report of the bring-up. The limit
    // of 200 beats, 1.6 s, ends the loop if the report never comes, and the asserts below then
    // fail.
    for (int i = 0; i < 200 && count_of(HFW_HDMI_NOTIFY_AUDIO_INFOFRAME) == 0; ++i) beat();
    ASSERT_EQ(inst().state, HFW_HDMI_STATE_RUNNING);
    ASSERT_EQ(count_of(HFW_HDMI_NOTIFY_AUDIO_INFO), 1u);
    ASSERT_EQ(reg(HDMI_MUTE_CTL), 0u) << "picture and sound unmuted";
    // With the notifications and the write log emptied, tests can index notes() from 0 and expect
    // write_count() to be 0 until they act themselves.
    notes().clear();
    chip::hdmi_rx::clear_writes();
  }
  // Returns a copy by value, so a later comparison with inst() shows what an event changed in the
  // instance.
  static HFW_HDMI_INSTANCE snapshot() { return inst(); }
};

TEST_F(HdmiStates, BringUpFromNoClockToPictureAndSoundThroughTheHeartbeat) {
  chip::hdmi_rx::set_identity(0x0101, 0x9A0B, 3);
  source_with_full_buffers();
  // Calls the driver's init directly with the recording callback, because the device information
  // notification it sends is itself checked. The identity has to be set in the model beforehand.
  ASSERT_EQ(HfwHDMI_Init(dev(), 0, hdmitest::record, hdmitest::kUserWord), HFW_HDMI_OK);
  EXPECT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_DEVICE_INFO});
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_VIDEO_START), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_AUDIO_START), HFW_HDMI_OK);
  notes().clear();

  // Cable and clock: after the 504 ms of the search, state 3.
  chip::hdmi_rx::set_port(0, {true, true, false, false, true});
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_CLOCK, 100), 63);
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_SYSTEM_STATUS}) << "sent once, when it changed";
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes()[0]).status, 0x02Au) << "clock, port 0, a cable";
  // The client is handed the address of the status record inside the instance, not of a separate
  // copy. The AVI and ACP notifications are checked in the same way.
  EXPECT_EQ(notes()[0].pointer, &inst().status);
  EXPECT_EQ(reg(CHIP_CTL), 0xE5u);

  // Sync: after 200 ms, state 4.
  notes().clear();
  chip::hdmi_rx::set_port(0, {true, true, true, false, true});
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_VIDEO_SETTLE, 100), 25);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 3u) << "still muted";

  // 200 ms of a stable picture: unmuted and reported.
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_AUDIO_SETTLE, 100), 25);
  EXPECT_EQ(codes(),
            (std::vector<uint32_t>{HFW_HDMI_NOTIFY_SYSTEM_STATUS, HFW_HDMI_NOTIFY_VIDEO_INFO, HFW_HDMI_NOTIFY_AVI}));
  // Bit 0 of the mute register holds the picture and bit 1 the sound: 3 is both muted, 2 only the
  // sound, 0 neither.
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 0x02u) << "the picture is unmuted, the sound not";
  EXPECT_EQ(reg(INTR_MASK4) & 0x40u, 0x40u);
  const auto video = hdmitest::as<HFW_HDMI_VIDEO_INFO>(notes()[1]);
  EXPECT_EQ(video.hTotal, 1650u);
  EXPECT_EQ(video.vTotal, 750u);
  EXPECT_EQ(video.vic, 4u);
  EXPECT_EQ(video.valid, 1u);
  EXPECT_EQ(notes()[2].pointer, inst().aviPacket);
  EXPECT_EQ(notes()[2].data[0], 0x82u) << "the AVI InfoFrame";

  // No audio yet: through states 6 and 7 without touching the sound.
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_RUNNING, 3), 2);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 0x02u);

  // Audio arrives: it settles for 200 ms, is unmuted and reported.
  notes().clear();
  // The event number is passed straight to the handler, without an interrupt status in the model.
  // It takes the running state back to state 5, and the picture stays unmuted meanwhile.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_GOT_AUDIO), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_AUDIO_SETTLE);
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_AUDIO_UNMUTE, 100), 25);
  // The beat that leaves state 6 clears the mute but sends nothing. The audio reports come from
  // the next beat, the first one spent in state 7, which is why the list is still empty here.
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_RUNNING, 3), 1);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 0u);
  EXPECT_TRUE(notes().empty());
  beat();
  ASSERT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_AUDIO_INFO, HFW_HDMI_NOTIFY_AUDIO_INFOFRAME}));
  const auto audio = hdmitest::as<HFW_HDMI_AUDIO_INFO>(notes()[0]);
  // The rate follows from clock × N / (128 × CTS): 74250000 × 6144 / (128 × 74250) = 1000 × 48 =
  // 48000.
  EXPECT_EQ(audio.sampleRate, 48000u) << "N 6144, CTS 74250 at 74.25 MHz";
  EXPECT_EQ(audio.n, 6144u);
  EXPECT_EQ(audio.cts, 74250u);
  EXPECT_EQ(audio.valid, 1u);
  EXPECT_EQ(notes()[1].data[0], 0x84u) << "the audio InfoFrame";

  // The packet getters report 31 bytes: 19 of them copied from the AVI
  // buffer, 30 from the audio InfoFrame's.
  uint8_t avi[31];
  uint8_t aif[31];
  uint32_t length = 0;
  // The local arrays are not initialised, so the zero expected just past the copied part has to be
  // written by the getter. The nonzero register checked beside it proves that the source did have
  // data there.
  ASSERT_EQ(HfwHDMI_GetAviPkt(dev(), 0, avi, &length), HFW_HDMI_OK);
  EXPECT_EQ(length, 31u);
  EXPECT_EQ(avi[18], reg(HFW_HDMI_AVI_BUFFER + 18));
  EXPECT_EQ(avi[19], 0u) << "not copied";
  EXPECT_NE(reg(HFW_HDMI_AVI_BUFFER + 19), 0u);
  length = 0;
  ASSERT_EQ(HfwHDMI_GetAudPkt(dev(), 0, aif, &length), HFW_HDMI_OK);
  EXPECT_EQ(length, 31u);
  EXPECT_EQ(aif[29], reg(HFW_HDMI_AUDIO_BUFFER + 29));
  EXPECT_EQ(aif[30], 0u) << "not copied";
  EXPECT_NE(reg(HFW_HDMI_AUDIO_BUFFER + 30), 0u);
}

TEST_F(HdmiStates, InterruptsBringASourceUpAsWell) {
  to_running();
  HFW_HDMI_SYSTEM_STATUS status;
  ASSERT_EQ(HfwHDMI_GetSystemStatus(dev(), 0, &status), HFW_HDMI_OK);
  // 0x06F is 0x40 HDMI, 0x20 a cable, 0x08 port 0, 0x04 the vertical sync, 0x02 the clock and 0x01
  // the sync.
  EXPECT_EQ(status.status, 0x06Fu);
  EXPECT_EQ(status.statusValid, 1u);
  // The signal set, with the vertical sync found (byte 4 bit 7 cleared),
  // the polarity watched (byte 4 bit 6) and the audio arrived (byte 5 bit 0).
  const uint8_t expected[7] = {0xF6, 0xF3, 0x39, 0x43, 0x12, 0x5E, 0x08};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(reg(INTR_MASK1 + i), expected[i]) << "byte " << i;
}

TEST_F(HdmiStates, TheAutomaticSearchStepsThePortsEvery504Milliseconds) {
  init();
  // clang-format off
  const HFW_HDMI_EQ_TABLE table = {{4, 4, 4}, {{{0x10, 0x4B, 0}, {0x11, 0x4B, 0}, {0x12, 0x4B, 0}, {0x13, 0x4B, 0}},
                                               {{0x20, 0x4B, 0}, {0x21, 0x4B, 0}, {0x22, 0x4B, 0}, {0x23, 0x4B, 0}},
                                               {{0x30, 0x4B, 0}, {0x31, 0x4B, 0}, {0x32, 0x4B, 0}, {0x33, 0x4B, 0}}}};
  // clang-format on
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  // Saves index 2 for port 1. The 3 written by hand next stands for later stepping, so finding 2
  // again after the search shows that selecting the port restored the saved value.
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 2, 1, 2), HFW_HDMI_OK);
  inst().eqIndex[1] = 3;  // stepped on since
  notes().clear();
  std::vector<std::pair<int, uint8_t>> moves;
  uint8_t last = reg(HDMI_PORT_SEL);
  for (int i = 1; i <= 3 * 63; ++i) {
    beat();
    // Records the beat number with each new port selection. The assignment inside the call also
    // updates the value to compare with, so every move is entered once. The selection register
    // holds the port's bit in both halves: 0x11, 0x22 and 0x44 for ports 0, 1 and 2.
    if (reg(HDMI_PORT_SEL) != last) moves.emplace_back(i, last = reg(HDMI_PORT_SEL));
    EXPECT_EQ(reg(CHIP_CTL), 0xEDu) << "no cable: the search mode";
  }
  const std::vector<std::pair<int, uint8_t>> expected = {{63, 0x22}, {126, 0x44}, {189, 0x11}};
  EXPECT_EQ(moves, expected) << "ports 1, 2 and 0 again";
  EXPECT_EQ(reg(SYS_PWR_DWN3), 0x84u) << "only the selected port powered";
  EXPECT_EQ(inst().eqIndex[1], 2u) << "the search restores port 1's saved index";
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_SYSTEM_STATUS), 0u) << "the status word never changed";
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);

  // A cable on port 1 is taken at once, and reported once.
  notes().clear();
  chip::hdmi_rx::set_port(1, {true, false, false, false, true});
  // Five beats are 40 ms, far less than a 504 ms search step, so the move from port 0 to port 1
  // can't come from the search timer. CHIP_CTL drops from 0xED to 0xE5 as bit 3, the search mode,
  // is cleared.
  beat(5);
  EXPECT_EQ(reg(HDMI_PORT_SEL), 0x22u);
  EXPECT_EQ(reg(CHIP_CTL), 0xE5u);
  ASSERT_EQ(count_of(HFW_HDMI_NOTIFY_SYSTEM_STATUS), 1u);
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes().back()).status, 0x030u) << "port 1 and a cable";
  unplug(1);
  beat(5);
  ASSERT_EQ(count_of(HFW_HDMI_NOTIFY_SYSTEM_STATUS), 2u);
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes().back()).status, 0u);
}

TEST_F(HdmiStates, AFixedPortWithoutACableStaysInTheSearchModeAndStopsTheLockTimer) {
  init();
  // clang-format off
  const HFW_HDMI_EQ_TABLE table = {{2, 2, 2}, {{{0x10, 0x40, 0}, {0x11, 0x41, 0}}, {{0x20, 0x40, 0}, {0x21, 0x41, 0}},
                                               {{0x30, 0x40, 0}, {0x31, 0x41, 0}}}};
  // clang-format on
  ASSERT_EQ(HfwHDMI_SetEqValues(dev(), 0, &table), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_SEL_PORT_1), HFW_HDMI_OK);
  ASSERT_EQ(HfwHDMI_SetEqMode(dev(), 0, 2, 1, 255), HFW_HDMI_OK);
  chip::hdmi_rx::set_port(0, {true, true, true, true, true});  // a source on another port
  // 70 beats go past the 63 of one search step, so a search that ignored the fixed port would show
  // as a changed selection.
  for (int i = 0; i < 70; ++i) {
    // The timer is set again before each beat, so the zero afterwards proves that this very beat
    // stopped it and not an earlier one.
    inst().eqLockTimer = 500;
    beat();
    ASSERT_EQ(reg(CHIP_CTL), 0xEDu) << i;
    ASSERT_EQ(inst().eqLockTimer, 0u) << "stopped on every heartbeat";
  }
  EXPECT_EQ(reg(HDMI_PORT_SEL), 0x22u) << "a fixed port is not searched away";
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  chip::hdmi_rx::set_port(1, {true, false, false, false, true});
  beat();
  EXPECT_EQ(reg(CHIP_CTL), 0xE5u);
  EXPECT_EQ(inst().eqLockTimer, 900u) << "a cable: the lock timer runs";
}

TEST_F(HdmiStates, ForcedOffParksTheReceiverInState2) {
  init();
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_POWER_FORCE_OFF), HFW_HDMI_OK);
  plug(0);
  serve_interrupts();
  chip::hdmi_rx::clear_writes();
  notes().clear();
  // A complete source is connected and its interrupts have been served, yet in 100 beats the only
  // write is 0xE0 to the PLL control, once per beat. The total write count rules out writes to
  // other registers.
  beat(100);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(writes_to(TMDS_PLL_CTL_1), std::vector<uint32_t>(100, 0xE0));
  EXPECT_EQ(chip::hdmi_rx::write_count(), 100u) << "nothing else";
  EXPECT_TRUE(notes().empty());
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_POWER_FORCE_ON), HFW_HDMI_OK);
  // The full 63 beats are needed again, so the time spent forced off does not count towards the
  // 504 ms of the search.
  EXPECT_EQ(beats_until_state(HFW_HDMI_STATE_CLOCK, 100), 63) << "released";
}

TEST_F(HdmiStates, AnInvalidVideoReadingOrTheSourcesAvMuteHoldsTheVideoBack) {
  init();
  source_720p();
  ASSERT_EQ(HfwHDMI_Control(dev(), 0, HFW_HDMI_COMMAND_VIDEO_START), HFW_HDMI_OK);
  chip::hdmi_rx::VideoTiming dark = hdmitest::k720p;
  // A pixel clock of zero makes the reading invalid while cable, clock and sync stay good, so only
  // the video check can hold the receiver in state 4.
  dark.pixel_clock_hz = 0;
  chip::hdmi_rx::set_video(dark);
  plug(0);
  serve_interrupts();
  ASSERT_EQ(beats_until_state(HFW_HDMI_STATE_VIDEO_SETTLE, 2), 1);
  beat(100);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_VIDEO_SETTLE);
  // 184 ms is 16 ms short of the 200 ms settling time. That leaves exactly two beats once the
  // picture is good, which is what the beat(2) below relies on.
  EXPECT_EQ(inst().videoTime, 184u) << "held back by a tick before the check";
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 0u);
  chip::hdmi_rx::set_video(hdmitest::k720p);
  beat(2);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 1u) << "a valid reading, then the equal check";

  // The source's AV mute holds state 4 where it is.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_SET_MUTE), HFW_HDMI_OK);
  EXPECT_TRUE(hk_log_contains("Got AVmute video\n"));
  ASSERT_EQ(inst().state, HFW_HDMI_STATE_VIDEO_SETTLE);
  chip::hdmi_rx::set_stream(true, 0);
  beat(100);
  EXPECT_EQ(inst().videoTime, 0u);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 1u);
  chip::hdmi_rx::set_stream(false, 0);
  beat(25);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 2u);
}

TEST_F(HdmiStates, ANewFormatWhileRunningIsReportedAfterTwoEqualReadings) {
  to_running();
  // The event leaves the receiver in state 7 and sends nothing itself. The heartbeats do the work:
  // one stores the new reading, and the next one reports it if it is equal.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_AVI), HFW_HDMI_OK);
  chip::hdmi_rx::set_video(hdmitest::k1080i);
  beat();
  EXPECT_TRUE(notes().empty()) << "the first reading differs from the stored one";
  EXPECT_EQ(inst().video.hTotal, 2200u);
  beat();
  ASSERT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_VIDEO_INFO, HFW_HDMI_NOTIFY_AVI}));
  EXPECT_EQ(hdmitest::as<HFW_HDMI_VIDEO_INFO>(notes()[0]).vTotal, 1125u);
  EXPECT_EQ(inst().video.valid, 1u);
  beat(10);
  EXPECT_EQ(notes().size(), 2u) << "reported once";

  // A format that keeps changing is never reported.
  notes().clear();
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_POLARITY_CHANGE), HFW_HDMI_OK);
  // Even passes give 720p and odd ones 1080i, so every reading differs from the one stored before
  // it. The last pass, 39, leaves 1080i stored, and that is why a single reading by the client is
  // enough to confirm the format further down.
  for (int i = 0; i < 40; ++i) {
    chip::hdmi_rx::set_video(i % 2 ? hdmitest::k1080i : hdmitest::k720p);
    beat();
  }
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 0u);
  EXPECT_EQ(inst().video.valid, 0u);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_RUNNING);

  // The client's own reading confirms the format: the heartbeat stays quiet.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_AVI), HFW_HDMI_OK);
  chip::hdmi_rx::set_video(hdmitest::k1080i);
  HFW_HDMI_VIDEO_INFO v;
  ASSERT_EQ(HfwHDMI_GetVideoInfo(dev(), 0, &v), HFW_HDMI_OK);
  EXPECT_EQ(v.valid, 1u);
  beat(5);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_VIDEO_INFO), 0u);
}

TEST_F(HdmiStates, AcpPacketsAreSupervisedAndTheirLossReportedOnce) {
  to_running();
  std::vector<uint8_t> acp = {0x04, 0x02, 0x00};
  // Each byte from 3 on equals its own index, so a shifted or shortened copy would show in the
  // comparison of the whole packet.
  for (uint8_t i = 3; i < 31; ++i) acp.push_back(i);
  hdmitest::send_packet(HFW_HDMI_ACP_BUFFER, acp);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_ACP), HFW_HDMI_OK);
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_ACP});
  EXPECT_EQ(notes()[0].data, acp);
  EXPECT_EQ(notes()[0].pointer, inst().acpPacket);

  // The same type again restarts the supervision without a notification.
  beat(50);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_ACP), HFW_HDMI_OK);
  EXPECT_EQ(notes().size(), 1u);
  // 50 beats came before the repeated packet and 74 after it, 992 ms in all, so the missing report
  // proves the restart. The 75th beat completes 600 ms and the loss is reported.
  beat(74);
  EXPECT_EQ(notes().size(), 1u) << "592 ms";
  beat();
  ASSERT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_ACP, HFW_HDMI_NOTIFY_ACP_LOST}));
  EXPECT_EQ(notes()[1].pointer, nullptr);
  EXPECT_EQ(inst().acpPacket[1], 0u);
  beat(200);
  EXPECT_EQ(count_of(HFW_HDMI_NOTIFY_ACP_LOST), 1u) << "once";
  uint8_t out[31];
  uint32_t length = 0;
  ASSERT_EQ(HfwHDMI_GetAcpPkt(dev(), 0, out, &length), HFW_HDMI_OK);
  // The loss clears the stored type in byte 1 but keeps the contents after it, so the getter still
  // returns OK with the old byte 3.
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[3], 3u);
}

TEST_F(HdmiStates, Event10WithTheAudioUnmutedDoesNothingAtAll) {
  to_running();
  const auto registers = register_file();
  const HFW_HDMI_INSTANCE before = snapshot();
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_AAC_DONE), HFW_HDMI_OK);
  EXPECT_TRUE(notes().empty());
  // The register comparison alone would miss a write that stores the value already there. The
  // write count catches it.
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_EQ(register_file(), registers);
  EXPECT_EQ(std::memcmp(&before, &inst(), sizeof before), 0);

  set(HDMI_MUTE_CTL, 0x02);
  // With the sound's mute bit set beforehand, the same event now acts. The notification's data
  // word is the number of the event that caused it.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_AAC_DONE), HFW_HDMI_OK);
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_AUDIO_MUTED});
  EXPECT_EQ(notes()[0].word(), HFW_HDMI_EVENT_AAC_DONE);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_AUDIO_SETTLE) << "muted and HDMI: the audio settles again";
}

TEST_F(HdmiStates, ADviStreamMutesTheAudioButKeepsTheState) {
  to_running();
  // The last flag of the port signal chooses HDMI or DVI. Only the sound is muted for DVI: the
  // picture goes on, so the state remains 7, and the stored audio information becomes invalid.
  chip::hdmi_rx::set_port(0, {true, true, true, true, false});
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_HDMI_DVI), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_RUNNING);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 0x02u);
  ASSERT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_AUDIO_MUTED, HFW_HDMI_NOTIFY_SYSTEM_STATUS}));
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes()[1]).status, 0x0AFu) << "now DVI";
  EXPECT_EQ(inst().audio.valid, 0u);

  chip::hdmi_rx::set_port(0, {true, true, true, true, true});
  notes().clear();
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_HDMI_DVI), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_AUDIO_SETTLE) << "HDMI again: the audio settles";
  // The sound was still muted from the change to DVI, yet the mute notification is sent again. It
  // follows the event, not a change of the mute bit.
  EXPECT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_AUDIO_MUTED, HFW_HDMI_NOTIFY_SYSTEM_STATUS}));
}

TEST_F(HdmiStates, EventsInTheRunningState) {
  // In the codes, 0 is audio muted, 1 is video muted and 7 is an error. A mute carries the event
  // number, an error its own code: event 39 mutes both with the word 39 and then reports error 3.
  // Trouble with the picture falls back to state 4 or 3, trouble with the sound only to state 5.
  const struct {
    uint32_t event;
    uint32_t state;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> words;  // the data words of the mute and error notifications
  } cases[] = {
      {HFW_HDMI_EVENT_SET_MUTE, 4, {0, 1}, {2, 2}},
      {HFW_HDMI_EVENT_PCLK_CHANGE, 4, {0, 1}, {5, 5}},
      {HFW_HDMI_EVENT_VIDEO_COLORMODE_CHANGE, 4, {0, 1}, {25, 25}},
      {HFW_HDMI_EVENT_VIDEO_COLORDEPTH_CHANGE, 4, {0, 1}, {26, 26}},
      {HFW_HDMI_EVENT_FS_CHANGE, 5, {0}, {9}},
      {HFW_HDMI_EVENT_AUDIOMODE_CHANGE, 5, {0}, {17}},
      {HFW_HDMI_EVENT_AUDIO_N_CHANGE, 5, {0}, {37}},
      {HFW_HDMI_EVENT_B_CHANGE, 5, {0}, {52}},
      {HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK, 5, {0}, {20}},
      {HFW_HDMI_EVENT_AUDIO_FIFO_UNDER, 5, {0, 7}, {21, 1}},
      {HFW_HDMI_EVENT_AUDIO_FIFO_OVER, 5, {0, 7}, {22, 0}},
      {HFW_HDMI_EVENT_GOT_AUDIO, 5, {}, {}},
      {HFW_HDMI_EVENT_VFIFO_UNDERFLOW, 3, {0, 1, 7}, {39, 39, 3}},
      {HFW_HDMI_EVENT_VFIFO_OVERFLOW, 3, {0, 1, 7}, {40, 40, 2}},
      {HFW_HDMI_EVENT_POLARITY_CHANGE, 7, {}, {}},
      {HFW_HDMI_EVENT_NEW_AVI, 7, {}, {}},
      {HFW_HDMI_EVENT_NEW_AUDIO, 7, {}, {}},
      {HFW_HDMI_EVENT_SPDIF_ERROR, 7, {}, {}},
      {HFW_HDMI_EVENT_NO_AVI, 7, {}, {}},
      {HFW_HDMI_EVENT_VSYN_DETECT, 7, {}, {}},
  };
  for (const auto& c : cases) {
    to_running();
    ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, c.event), HFW_HDMI_OK) << c.event;
    EXPECT_EQ(inst().state, c.state) << "event " << c.event;
    EXPECT_EQ(codes(), c.codes) << "event " << c.event;
    // Bounded by both lists, so a wrong number of notifications fails in the comparison above and
    // does not index past the end here.
    for (size_t i = 0; i < c.words.size() && i < notes().size(); ++i) {
      EXPECT_EQ(notes()[i].word(), c.words[i]) << "event " << c.event << " notification " << i;
    }
  }
}

TEST_F(HdmiStates, EventsThatChangeEnablesAndRecords) {
  to_running();
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_SPDIF_ERROR), HFW_HDMI_OK);
  EXPECT_EQ(reg(INTR_MASK2), 0xF3u & ~0x08u);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NO_AVI), HFW_HDMI_OK);
  // 0x13 without bits 0 and 1 is 0x10. The running state already had 0x12, since the arrival of
  // audio cleared bit 0, and this event takes away bit 1.
  EXPECT_EQ(reg(INTR_MASK5), 0x13u & ~0x03u) << "bit 0 went with the audio, bit 1 with the AVI";
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_PCLK_CHANGE), HFW_HDMI_OK);
  EXPECT_EQ(reg(INTR_MASK4) & 0x80u, 0x80u);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 3u);
  EXPECT_EQ(inst().status.statusValid, 0u) << "built again at the next report";
  EXPECT_EQ(inst().video.valid, 0u);

  to_running();
  set(INTR_MASK3, 0);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_AUDIO_FIFO_OVER), HFW_HDMI_OK);
  // The mask was set to 0 beforehand, so 0x39 shows that the handler writes the whole set for byte
  // 3 and doesn't just add a bit to what was there.
  EXPECT_EQ(reg(INTR_MASK3), 0x39u);
  EXPECT_EQ(reg(INTR_MASK5) & 0x04u, 0u);
  const std::vector<uint32_t> pulse = {0x10, 0x00};
  EXPECT_EQ(writes_to(SW_RST2), pulse) << "soft reset code 6";

  to_running();
  std::vector<uint8_t> spd = {0x83, 0x01, 0x19, 0x00, 'V', 'E', 'N', 'D', 'O', 'R'};
  hdmitest::send_packet(HFW_HDMI_SPD_BUFFER, spd);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_SPD), HFW_HDMI_OK);
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_SPD});
  // The notification carries all 31 bytes of the buffer, so the short packet is padded with zeros
  // before comparing.
  spd.resize(31, 0);
  EXPECT_EQ(notes()[0].data, spd);

  // Gamut metadata arrives as an unrecognised packet of type 0x0A.
  notes().clear();
  std::vector<uint8_t> other = {0x81, 0x01, 0x05};
  hdmitest::send_packet(HFW_HDMI_OTHER_BUFFER, other);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_UNRECOGNIZE), HFW_HDMI_OK);
  EXPECT_TRUE(notes().empty()) << "a vendor packet";
  std::vector<uint8_t> gbd = {0x0A, 0x81, 0x30, 0x55, 0x66};
  hdmitest::send_packet(HFW_HDMI_OTHER_BUFFER, gbd);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_NEW_UNRECOGNIZE), HFW_HDMI_OK);
  ASSERT_EQ(codes(), std::vector<uint32_t>{HFW_HDMI_NOTIFY_GAMUT});
  const auto gamut = hdmitest::as<HFW_HDMI_GAMUT_INFO>(notes()[0]);
  EXPECT_EQ(gamut.valid, 1u);
  EXPECT_EQ(gamut.packet[3], 0x55u);
  HFW_HDMI_GAMUT_INFO stored;
  ASSERT_EQ(HfwHDMI_GetGamutInfo(dev(), 0, &stored), HFW_HDMI_OK);
  EXPECT_EQ(stored.packet[4], 0x66u);
}

TEST_F(HdmiStates, EventsWithoutAnActionChangeNothing) {
  to_running();
  const auto registers = register_file();
  const HFW_HDMI_INSTANCE before = snapshot();
  // Includes 0 and the far too large 200: an event number without an action still returns OK and
  // leaves registers, instance and notifications as they were.
  for (uint32_t event : {0u,  1u,  4u,  11u, 13u, 14u, 18u, 19u, 23u, 24u, 27u, 28u, 29u,
                         30u, 35u, 36u, 38u, 41u, 46u, 48u, 49u, 50u, 51u, 53u, 200u}) {
    EXPECT_EQ(HfwHDMI_ISRHandler(dev(), 0, event), HFW_HDMI_OK) << event;
  }
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  EXPECT_EQ(register_file(), registers);
  EXPECT_EQ(std::memcmp(&before, &inst(), sizeof before), 0);
}

TEST_F(HdmiStates, LosingSyncOrClockGoesBackAndReports) {
  // Sync lost with the clock kept: state 3.
  to_running();
  set(INTR_MASK4, 0xFF);
  chip::hdmi_rx::set_port(0, {true, true, false, false, true});
  EXPECT_EQ(serve_interrupts(), std::vector<uint32_t>{HFW_HDMI_EVENT_SCDT_CHANGE});
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_CLOCK);
  EXPECT_EQ(reg(HDMI_MUTE_CTL), 3u);
  EXPECT_EQ(codes(), (std::vector<uint32_t>{HFW_HDMI_NOTIFY_AUDIO_MUTED, HFW_HDMI_NOTIFY_VIDEO_MUTED,
                                            HFW_HDMI_NOTIFY_SYSTEM_STATUS}));
  // The mask was set to 0xFF before the loss, so the narrowing to 0x47 is visible in every bit it
  // clears.
  EXPECT_EQ(reg(INTR_MASK4), 0x47u) << "no sync: the enables of byte 4 narrowed first";

  // Sync back without the vertical sync: state 3 with the vertical sync
  // awaited; then event 32 finds it.
  chip::hdmi_rx::set_port(0, {true, true, true, false, true});
  EXPECT_EQ(serve_interrupts(), std::vector<uint32_t>{HFW_HDMI_EVENT_SCDT_CHANGE});
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_CLOCK);
  EXPECT_EQ(reg(INTR_MASK1), 0xF6u) << "the signal set";
  EXPECT_EQ(reg(INTR_MASK4) & 0x80u, 0x80u);
  // The event alone is not enough: the handler looks at the live status bit, so the same call has
  // no effect on the state now and moves on to state 4 once the model shows the vertical sync. Bit
  // 7 of mask byte 4 is set only while it is awaited.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_VSYN_DETECT), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_CLOCK) << "SYS_STAT bit 2 still clear";
  chip::hdmi_rx::set_port(0, {true, true, true, true, true});
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_VSYN_DETECT), HFW_HDMI_OK);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_VIDEO_SETTLE);
  EXPECT_EQ(reg(INTR_MASK4) & 0x80u, 0u);

  // The clock lost with the cable in: state 2, core kept up, CKDT masked.
  to_running();
  chip::hdmi_rx::set_port(0, {true, false, false, false, true});
  EXPECT_EQ(serve_interrupts(), (std::vector<uint32_t>{HFW_HDMI_EVENT_SCDT_CHANGE, HFW_HDMI_EVENT_CKDT_CHANGE}));
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(reg(SYS_PWR_DWN1), 0u);
  // The result is 0x24. With the cable pulled, in the next part, the mask remains 0x64 and the
  // core powers down as well.
  EXPECT_EQ(reg(INTR_MASK1), 0x64u & ~0x40u);
  EXPECT_EQ(inst().audioPresent, 0u);
  // The search time restarts from zero, so a returning clock has to go through the full 504 ms
  // again.
  EXPECT_EQ(inst().searchTime, 0u);

  // The cable pulled: the core powers down.
  to_running();
  unplug(0);
  serve_interrupts();
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  EXPECT_EQ(reg(SYS_PWR_DWN1), 1u);
  EXPECT_EQ(reg(INTR_MASK1), 0x64u);
  EXPECT_EQ(hdmitest::as<HFW_HDMI_SYSTEM_STATUS>(notes().back()).status, 0u);
}

TEST_F(HdmiStates, UnplugPowersDownOnlyWithoutAClockInTheSearchMode) {
  init();
  set(CHIP_CTL, 0xED);
  set(INTR_MASK1, 0xF6);
  // Power-down needs two conditions together: CHIP_CTL bit 3 set and no clock. The two cases after
  // this one remove one condition each and expect the core to stay powered.
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_UNPLUG), HFW_HDMI_OK);
  EXPECT_EQ(reg(SYS_PWR_DWN1), 1u);
  EXPECT_EQ(reg(INTR_MASK1), 0x64u);
  EXPECT_EQ(inst().state, HFW_HDMI_STATE_NO_CLOCK);
  set(SYS_PWR_DWN1, 0);
  set(CHIP_CTL, 0xE5);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_UNPLUG), HFW_HDMI_OK);
  EXPECT_EQ(reg(SYS_PWR_DWN1), 0u) << "CHIP_CTL bit 3 clear";
  set(CHIP_CTL, 0xED);
  plug(0);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_UNPLUG), HFW_HDMI_OK);
  EXPECT_EQ(reg(SYS_PWR_DWN1), 0u) << "a clock";
}

TEST_F(HdmiStates, TheAudioClockClearGivesUpAfter100PollsAndStillReenablesItsInterrupt) {
  to_running();
  // Holds the unlock bit set in the model, so writing 1 to clear it has no effect and the polling
  // runs to its limit of 100.
  chip::hdmi_rx::hold_status(3, 0x08);
  ASSERT_EQ(HfwHDMI_ISRHandler(dev(), 0, HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK), HFW_HDMI_OK);
  EXPECT_EQ(inst().acrClearCount, 100u);
  EXPECT_EQ(writes_to(INTR_STAT3), std::vector<uint32_t>(100, 0x08));
  const auto w = receiver_writes();
  // The iterator range below takes five entries, so a shorter log must end the test here.
  ASSERT_GE(w.size(), 5u);
  const std::vector<std::pair<uint32_t, uint32_t>> first(w.begin(), w.begin() + 5);
  // The order matters: bit 3 of the mask goes first, 0x39 to 0x31, so the unlock interrupt is off
  // while the PLL restarts. Then bit 0 of the debug register and bit 5 of the power register are
  // set and released in the same order.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {INTR_MASK3, 0x31}, {ACR_PLL_DBG2, 0x95}, {SYS_PWR_DWN3, 0xA4}, {ACR_PLL_DBG2, 0x94}, {SYS_PWR_DWN3, 0x84}};
  EXPECT_EQ(first, expected) << "unlock masked, the PLL restarted";
  EXPECT_EQ(inst().acrUnmaskPending, 1u);
  EXPECT_EQ(reg(INTR_MASK3) & 0x08u, 0u);
  beat();
  EXPECT_EQ(reg(INTR_MASK3) & 0x08u, 0x08u) << "the next heartbeat enables it again";
  EXPECT_EQ(inst().acrUnmaskPending, 0u);

  chip::hdmi_rx::hold_status(3, 0);
  chip::hdmi_rx::raise_event(HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK);
  // Called directly to check the successful path: it returns 1 after a single poll because the
  // model now lets the status bit clear.
  EXPECT_EQ(HfwHDMI_ClearAcr_pll_unlock_Interrupt(dev(), &inst()), 1);
  EXPECT_EQ(inst().acrClearCount, 1u) << "cleared at the first poll";
  EXPECT_EQ(reg(INTR_STAT3) & 0x08u, 0u);
}

TEST_F(HdmiStates, TheSystemStatusWordFromTheLinkAndTheState) {
  init();
  const struct {
    chip::hdmi_rx::PortSignal port0;
    uint8_t port_sel;
    uint32_t state;
    uint32_t word;
  } cases[] = {
      {{false, false, false, false, false}, 0x11, 2, 0x000},
      {{true, false, false, false, false}, 0x11, 2, 0x028},  // a cable on port 0
      {{true, true, false, false, true}, 0x11, 2, 0x02A},    // and its clock
      {{true, true, true, false, true}, 0x11, 3, 0x06B},     // sync: HDMI
      {{true, true, true, false, false}, 0x11, 3, 0x0AB},    // DVI
      {{true, true, true, true, true}, 0x11, 3, 0x06F},      // the vertical sync
      {{true, true, true, false, true}, 0x11, 4, 0x06F},     // or state 4 and above
      {{false, true, true, false, true}, 0x11, 3, 0x000},    // a clock without cable or bit 2
      {{false, true, true, true, true}, 0x11, 3, 0x04F},     // with bit 2 it counts
      {{false, true, true, false, true}, 0x11, 5, 0x04F},    // or from state 4 on
      {{true, true, true, false, true}, 0x22, 3, 0x028},     // another port selected: the cables
  };
  // Each case starts from the word of the one before, because the return value tells whether the
  // word changed. The two neighbouring cases with 0x06F, and the two with 0x04F, therefore expect
  // 0 for the second of the pair.
  uint32_t previous = 0;
  for (const auto& c : cases) {
    chip::hdmi_rx::set_port(0, c.port0);
    set(SYS_PWR_DWN3, 0);
    set(HDMI_PORT_SEL, c.port_sel);
    // The state is written by hand and no heartbeat runs, so the word is tested as a function of
    // the link signals and the state alone.
    inst().state = c.state;
    HFW_HDMI_SYSTEM_STATUS s = {previous, 0};
    EXPECT_EQ(fwHDMI_GetSystemStatus(dev(), 0, &s), c.word != previous ? 1 : 0) << std::hex << c.word;
    EXPECT_EQ(s.status, c.word) << std::hex << "expected 0x" << c.word;
    EXPECT_EQ(s.statusValid, 1u);
    previous = c.word;
  }
  chip::hdmi_rx::set_port(1, {true, false, false, false, false});
  chip::hdmi_rx::set_port(2, {true, false, false, false, false});
  chip::hdmi_rx::set_port(0, {});
  HFW_HDMI_SYSTEM_STATUS s = {};
  fwHDMI_GetSystemStatus(dev(), 0, &s);
  // 0x130 is 0x20 for a cable, 0x10 for port 1 and 0x100 for port 2. Port 0 was emptied just
  // before, so its 0x08 is absent.
  EXPECT_EQ(s.status, 0x130u) << "without a clock every port with a cable";
}

}  // namespace
