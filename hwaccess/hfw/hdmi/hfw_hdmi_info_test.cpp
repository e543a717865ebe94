// The HDMI receiver firmware's records from CEA-861 InfoFrames and the
// HDMI standard's audio clock pairs, the gamut header checks, the packet
// getters, the debug routes and the register dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hfw/hdmi/hfw_hdmi_testing.h"

namespace {

using hdmitest::Avi;
using hdmitest::avi_infoframe;
using hdmitest::HdmiRx;
using hdmitest::send_packet;

// Sets the timing, delivers the AVI InfoFrame and then reads both back through fwHDMI_GetVideoInfo
// into a zeroed local record. The result is returned and not placed in the instance, so a test
// that needs it there assigns it to inst().video itself.
HFW_HDMI_VIDEO_INFO video_of(const chip::hdmi_rx::VideoTiming& t, const Avi& avi) {
  chip::hdmi_rx::set_video(t);
  send_packet(HFW_HDMI_AVI_BUFFER, avi_infoframe(avi));
  HFW_HDMI_VIDEO_INFO v = {};
  EXPECT_EQ(fwHDMI_GetVideoInfo(&vyr_dev.info, 0, &v), HFW_HDMI_OK);
  return v;
}

// The timing is taken by value, so the shared constant passed in stays as it was for the other
// rows and tests.
chip::hdmi_rx::VideoTiming with_total(chip::hdmi_rx::VideoTiming t, uint32_t h_total) {
  t.h_total = h_total;
  return t;
}

// Changes the measured line count and the active count together, again on a copy. The other timing
// fields, such as the line length and the pixel clock, stay those of the base format.
chip::hdmi_rx::VideoTiming with_lines(chip::hdmi_rx::VideoTiming t, uint32_t lines, uint32_t active) {
  t.v_lines = lines;
  t.v_active = active;
  return t;
}

TEST_F(HdmiRx, VideoRecordsFollowTheMeasurementAndTheAviInfoFrame) {
  // VIC 6: 1440 x 480i, pixel repetition 1, 4:3, no colorimetry signalled.
  const Avi k480i{1, 1, 0, 2, 0, 1, 8, 0, 0, 0, 0, 6, 0, 0, 1};
  // Each row pairs a measured timing with an InfoFrame and gives the record expected from the two.
  // Rows that share a timing but differ in the InfoFrame, or the other way round, show which of
  // the two a field comes from.
  const struct {
    const char* what;
    chip::hdmi_rx::VideoTiming timing;
    Avi avi;
    // signalled is what the InfoFrame says and colorimetry is what the record settles on. They
    // differ when nothing is signalled (8): the measured line length then decides, so 1716 pixels
    // give 1 (BT.601) and 2200 pixels give 2 (BT.709) for the same InfoFrame.
    uint32_t hTotal, vTotal, activePixels, activeLines, syncFlags, colorimetry, signalled, vic, repetition;
  } cases[] = {
      {"480i: standard-definition lines are BT.601", hdmitest::k480i, k480i, 1716, 525, 1440, 240, 4, 1, 8, 6, 1},
      {"480i timing with 2200-pixel lines is BT.709", with_total(hdmitest::k480i, 2200), k480i, 2200, 525, 1440, 240, 4,
       2, 8, 6, 1},
      {"480p: 858 pixels",
       hdmitest::k480p,
       {0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 2, 0, 0, 0},
       858,
       525,
       720,
       480,
       0,
       1,
       8,
       2,
       0},
      {"576i: 864 x 2 pixels",
       hdmitest::k576i,
       {1, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 21, 0, 0, 1},
       1728,
       625,
       1440,
       288,
       4,
       1,
       8,
       21,
       1},
      {"720p signalled BT.709",
       hdmitest::k720p,
       {2, 1, 0, 0, 2, 2, 10, 0, 0, 0, 0, 4, 0, 0, 0},
       1650,
       750,
       1280,
       720,
       3,
       2,
       2,
       4,
       0},
      {"720p signalled BT.601",
       hdmitest::k720p,
       {2, 1, 0, 0, 1, 2, 10, 0, 0, 0, 0, 4, 0, 0, 0},
       1650,
       750,
       1280,
       720,
       3,
       1,
       1,
       4,
       0},
      {"1080i: 540 active lines, xvYCC709",
       hdmitest::k1080i,
       {2, 1, 0, 0, 3, 2, 8, 0, 1, 0, 0, 5, 0, 0, 0},
       2200,
       1125,
       1920,
       540,
       7,
       4,
       4,
       5,
       0},
      {"extended code 5 to 7 is no colorimetry of the table",
       hdmitest::k1080i,
       {2, 1, 0, 0, 3, 2, 8, 0, 6, 0, 0, 5, 0, 0, 0},
       2200,
       1125,
       1920,
       540,
       7,
       8,
       8,
       5,
       0},
      {"262 interlaced lines of another active count", with_lines(hdmitest::k480i, 262, 243), k480i, 1716, 525, 1440,
       243, 4, 1, 8, 6, 1},
      {"263 lines", with_lines(hdmitest::k480i, 263, 243), k480i, 1716, 525, 1440, 243, 4, 1, 8, 6, 1},
      {"313 lines", with_lines(hdmitest::k576i, 313, 290), k480i, 1728, 625, 1440, 290, 4, 1, 8, 6, 1},
  };
  for (const auto& c : cases) {
    const HFW_HDMI_VIDEO_INFO v = video_of(c.timing, c.avi);
    EXPECT_EQ(v.hTotal, c.hTotal) << c.what;
    // An interlaced field of a 525-line picture is 262.5 lines long, so the line counter may show
    // 262 or 263, and both must give 525. In the same way 313 must give 625.
    EXPECT_EQ(v.vTotal, c.vTotal) << c.what;
    EXPECT_EQ(v.activePixels, c.activePixels) << c.what;
    // For interlaced formats this is the count of one field, 240 for 480i and 540 for 1080i, while
    // vTotal is that of the whole frame.
    EXPECT_EQ(v.activeLines, c.activeLines) << c.what;
    // Bit 2 is set in the interlaced rows (4 and 7) and clear in the progressive ones (0 and 3).
    EXPECT_EQ(v.syncFlags, c.syncFlags) << c.what;
    EXPECT_EQ(v.colorimetry, c.colorimetry) << c.what;
    EXPECT_EQ(v.signalledColorimetry, c.signalled) << c.what;
    EXPECT_EQ(v.vic, c.vic) << c.what;
    EXPECT_EQ(v.pixelRepetition, c.repetition) << c.what;
    // The record's clock is derived from a counter by integer division, so it is coarse: 74.25 MHz
    // reads as a count of 23, and 1731200000 / 23 gives 75269565. The expectation therefore goes
    // through the same count and not through the nominal clock.
    EXPECT_EQ(v.pixelClock, 1731200000u / chip::hdmi_rx::pixel_clock_count(c.timing.pixel_clock_hz)) << c.what;
    EXPECT_EQ(v.valid, 1u) << c.what;
    EXPECT_EQ(v.colourDepth, 8u) << c.what;
  }
}

TEST_F(HdmiRx, TheAviFieldsAreTakenBitByBit) {
  // YCbCr 4:4:4, bars 3, underscan, 16:9 picture with a 14:9 active
  // format, IT content, limited RGB range, scaling 3, VIC 16, full YCC
  // range, game content.
  const HFW_HDMI_VIDEO_INFO v = video_of(hdmitest::k720p, {2, 1, 3, 2, 2, 2, 11, 1, 0, 1, 3, 16, 1, 3, 0});
  EXPECT_EQ(v.colourSpace, 2u);
  EXPECT_EQ(v.barInfo, 3u);
  EXPECT_EQ(v.scanInfo, 2u);
  EXPECT_EQ(v.pictureAspect, 2u);
  // Codes 8 to 11 are stored as 0 to 3, so the code 11 sent here becomes 3.
  EXPECT_EQ(v.activeFormat, 3u) << "14:9";
  EXPECT_EQ(v.itContent, 1u);
  EXPECT_EQ(v.rgbQuantisation, 1u);
  EXPECT_EQ(v.scaling, 3u);
  // The timing is 720p while the InfoFrame carries VIC 16. The record keeps the code as sent and
  // does not match it against the measurement.
  EXPECT_EQ(v.vic, 16u);
  EXPECT_EQ(v.yccQuantisation, 1u);
  EXPECT_EQ(v.contentType, 3u);
  // With the active-format flag at 0 the code itself is ignored: 10 would otherwise be stored as
  // 2, but the record must hold 5.
  EXPECT_EQ(video_of(hdmitest::k720p, {2, 0, 0, 0, 2, 2, 10, 0, 0, 0, 0, 4, 0, 0, 0}).activeFormat, 5u)
      << "no active format present";
  // Code 13 lies outside the stored range although the flag is set, so it gets a value of its own,
  // 4, apart from the 5 for an absent format.
  EXPECT_EQ(video_of(hdmitest::k720p, {2, 1, 0, 0, 2, 2, 13, 0, 0, 0, 0, 4, 0, 0, 0}).activeFormat, 4u)
      << "a code outside 8 to 11";
  // The lowest code in the range, 8, maps to 0. A zero here is thus a real format and not a sign
  // that none was sent.
  EXPECT_EQ(video_of(hdmitest::k720p, {2, 1, 0, 0, 2, 2, 8, 0, 0, 0, 0, 4, 0, 0, 0}).activeFormat, 0u);
}

TEST_F(HdmiRx, ColourDepthComesFromTheVideoStatus) {
  const struct {
    uint8_t bits;
    // The upper four bits of the status are judged as a whole. 5, 6 and 7 give 10, 12 and 16 bits,
    // while 0xF falls back to 8 although its low three bits equal those of 7.
    uint32_t depth;
  } cases[] = {{0x0, 8}, {0x4, 8}, {0x5, 10}, {0x6, 12}, {0x7, 16}, {0xF, 8}};
  for (const auto& c : cases) {
    chip::hdmi_rx::VideoTiming t = hdmitest::k720p;
    // Puts the case's code in the upper four bits and keeps the two lowest bits set throughout, so
    // 0x5 becomes 0x53.
    t.vid_stat = static_cast<uint8_t>(c.bits << 4 | 0x03);
    EXPECT_EQ(video_of(t, {}).colourDepth, c.depth) << +c.bits;
  }
}

TEST_F(HdmiRx, AVideoWithoutAPixelClockOrWithFewLinesIsNotValid) {
  chip::hdmi_rx::VideoTiming t = hdmitest::k720p;
  // A zero clock must come out as pixelClock 0 and an invalid record, with no division by a zero
  // count on the way.
  t.pixel_clock_hz = 0;
  HFW_HDMI_VIDEO_INFO v = video_of(t, {});
  EXPECT_EQ(v.pixelClock, 0u);
  EXPECT_EQ(v.valid, 0u);
  // The clock is reported as 0 up to and including 200 lines, even though the timing still has its
  // normal clock. The pair 200 and 201 pins down the edge.
  v = video_of(with_lines(hdmitest::k720p, 200, 180), {});
  EXPECT_EQ(v.pixelClock, 0u) << "200 lines or fewer";
  EXPECT_EQ(v.valid, 0u);
  v = video_of(with_lines(hdmitest::k720p, 201, 180), {});
  // 1731200000 / 23, the same value that an ordinary 720p timing gives, so the line count decides
  // whether a clock is reported and does not alter it.
  EXPECT_EQ(v.pixelClock, 75269565u);
  EXPECT_EQ(v.valid, 1u);
}

TEST_F(HdmiRx, ReadingTheVideoSetsTheReplicationFieldsFromThePixelRepetition) {
  const struct {
    uint8_t repetition;
    // Repetition 1 puts 5 in the upper four bits and repetition 3 puts 0xA there. Values without a
    // setting, here 2 and 9, give 0 like no repetition at all.
    uint8_t sys_ctl1;
  } cases[] = {{0, 0x03}, {1, 0x53}, {2, 0x03}, {3, 0xA3}, {9, 0x03}};
  for (const auto& c : cases) {
    set(SYS_CTL1, 0xF3);
    // The returned record is not needed here; the read is made for its side effect on SYS_CTL1.
    // The register starts at 0xF3 each time, so old upper bits must be cleared while the low 3 has
    // to survive.
    video_of(hdmitest::k480i, {1, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 6, 0, 0, c.repetition});
    EXPECT_EQ(reg(SYS_CTL1), c.sys_ctl1) << +c.repetition;
  }
}

TEST_F(HdmiRx, CheckVideoTellsAFormatChangeButNotADepthChange) {
  init();
  HFW_HDMI_VIDEO_INFO v = video_of(hdmitest::k720p, {2, 1, 0, 0, 2, 2, 8, 0, 0, 0, 0, 4, 0, 0, 0});
  inst().video = v;
  // An arbitrary non-zero time. It must still be 120 after readings that match and becomes 0 once
  // a new format is seen.
  inst().videoTime = 120;
  // A result of 1 means that the fresh reading equals the stored record. The state machine waits
  // for this answer before it unmutes the video.
  EXPECT_EQ(fwHDMI_CheckVideo(dev(), 0, &inst()), 1);
  chip::hdmi_rx::VideoTiming deep = hdmitest::k720p;
  // The upper four bits are 6, which means 12 bits a component. The clock is changed along with
  // it, so this reading differs from the stored record in both depth and clock and must still
  // count as the same format.
  deep.vid_stat = 0x63;
  deep.pixel_clock_hz = 92812500;
  chip::hdmi_rx::set_video(deep);
  EXPECT_EQ(fwHDMI_CheckVideo(dev(), 0, &inst()), 1) << "12 bits a component and its clock alone";
  EXPECT_EQ(inst().videoTime, 120u);

  // Cleared beforehand so that the check further down can show that fwHDMI_CheckVideo leaves the
  // flag alone; confirming a format is left to the caller.
  inst().video.valid = 0;
  chip::hdmi_rx::VideoTiming ten_bits = hdmitest::k1080i;
  // 0x57 stands for 10 bits a component, so a stored depth of 8 afterwards proves that the depth
  // was not taken over with the totals and the clock.
  ten_bits.vid_stat = 0x57;
  chip::hdmi_rx::set_video(ten_bits);
  EXPECT_EQ(fwHDMI_CheckVideo(dev(), 0, &inst()), 0);
  EXPECT_EQ(inst().video.hTotal, 2200u) << "the new format is kept";
  EXPECT_EQ(inst().video.vTotal, 1125u);
  EXPECT_EQ(inst().video.pixelClock, 75269565u);
  EXPECT_EQ(inst().video.colourDepth, 8u) << "but not its depth";
  EXPECT_EQ(inst().video.valid, 0u) << "nor confirmed";
  // The time restarts with the new format, so the state machine's settle period begins again from
  // zero.
  EXPECT_EQ(inst().videoTime, 0u);
  // The first reading replaced the stored format, so the same timing now compares equal without
  // anything else having changed.
  EXPECT_EQ(fwHDMI_CheckVideo(dev(), 0, &inst()), 1) << "the second equal reading";

  chip::hdmi_rx::VideoTiming dark = hdmitest::k720p;
  // The third outcome is an invalid reading. It also returns 0, but unlike a changed format it
  // leaves both the stored record and videoTime untouched.
  dark.pixel_clock_hz = 0;
  chip::hdmi_rx::set_video(dark);
  inst().videoTime = 40;
  EXPECT_EQ(fwHDMI_CheckVideo(dev(), 0, &inst()), 0) << "not valid";
  EXPECT_EQ(inst().video.hTotal, 2200u) << "nothing stored";
  EXPECT_EQ(inst().videoTime, 40u);
}

// The audio counterpart of video_of: it sets the stream and reads it back into a zeroed record.
// The AudioStream fields are N, CTS, the channel status bytes and the sample-rate code, in that
// order.
HFW_HDMI_AUDIO_INFO audio_of(const chip::hdmi_rx::AudioStream& a) {
  chip::hdmi_rx::set_audio(a);
  HFW_HDMI_AUDIO_INFO out = {};
  EXPECT_EQ(fwHDMI_GetAudioInfo(&vyr_dev.info, 0, &out), HFW_HDMI_OK);
  return out;
}

TEST_F(HdmiRx, TheSampleRateIsTheExtractedCodeOfTheHdmiClockPairs) {
  const struct {
    // The pairs obey rate = pixel clock * N / (128 * CTS). For 74.25 MHz with N 6272 and CTS 82500
    // that is 900 * 6272 / 128 = 44100.
    uint32_t pixel_clock, n, cts, rate;
  } pairs[] = {
      {74250000, 6144, 74250, 48000},  {74250000, 6272, 82500, 44100},   {74250000, 4096, 74250, 32000},
      {27000000, 6144, 27000, 48000},  {27000000, 6272, 30000, 44100},   {27000000, 4096, 27000, 32000},
      {74250000, 12288, 74250, 96000}, {74250000, 24576, 74250, 192000}, {148500000, 12544, 165000, 88200},
  };
  for (const auto& p : pairs) {
    chip::hdmi_rx::VideoTiming t = hdmitest::k720p;
    t.pixel_clock_hz = p.pixel_clock;
    chip::hdmi_rx::set_video(t);
    // No rate code is given here (-1), in contrast to the second table, which names each code from
    // 0 to 15 itself.
    const HFW_HDMI_AUDIO_INFO a = audio_of({p.n, p.cts, {}, -1});
    EXPECT_EQ(a.sampleRate, p.rate) << "N " << p.n << " CTS " << p.cts;
    EXPECT_EQ(a.n, p.n);
    EXPECT_EQ(a.cts, p.cts);
    EXPECT_EQ(a.valid, 1u);
  }
  const struct {
    int32_t code;
    uint32_t rate;
  } codes[] = {{0, 44100}, {1, 44100},  {2, 48000},  {3, 32000},  {4, 22050},   {5, 44100},  {6, 24000},   {7, 44100},
               {8, 88200}, {9, 768000}, {10, 96000}, {11, 44100}, {12, 176400}, {13, 44100}, {14, 192000}, {15, 44100}};
  // N and CTS stay those of 48 kHz for each code, so a differing result shows that the rate comes
  // from the code and not from the clock pair. The codes 1, 5, 7, 11, 13 and 15 share the 44100 of
  // code 0.
  for (const auto& c : codes) EXPECT_EQ(audio_of({6144, 74250, {}, c.code}).sampleRate, c.rate) << c.code;
  // A record needs both N and CTS to be non-zero to be valid; the rate code 2 alone does not make
  // it so.
  EXPECT_EQ(audio_of({0, 74250, {}, 2}).valid, 0u) << "no N";
  EXPECT_EQ(audio_of({6144, 0, {}, 2}).valid, 0u) << "no CTS";
}

TEST_F(HdmiRx, ChannelStatusAndTheAudioInfoFrameAreTakenBitByBit) {
  // Professional, compressed, no copyright asserted, pre-emphasis 5;
  // category 0x02; source 1, channel 2; clock accuracy 2; word length 5.
  send_packet(HFW_HDMI_AUDIO_BUFFER, hdmitest::audio_infoframe({1, 5, 3, 0x13, 10, 1}));
  const HFW_HDMI_AUDIO_INFO a = audio_of({6144, 74250, {0x2F, 0x02, 0x21, 0x22, 0x0B}, 2});
  // The first status byte 0x2F is 00101111 in binary: bit 0 is the professional flag, bit 1 marks
  // compressed data, bit 2 is the copy bit and bits 3 to 5 hold 101, the pre-emphasis 5.
  EXPECT_EQ(a.professional, 1u);
  EXPECT_EQ(a.copyBit, 1u);
  EXPECT_EQ(a.preEmphasis, 5u);
  EXPECT_EQ(a.category, 0x02u);
  // Byte 0x21 holds the source number in its low four bits and the channel number in its high
  // four.
  EXPECT_EQ(a.sourceNumber, 1u);
  EXPECT_EQ(a.channelNumber, 2u);
  EXPECT_EQ(a.clockAccuracy, 2u);
  // 0x0B is 1011 in binary. The word length is the 101 above the lowest bit, hence 5.
  EXPECT_EQ(a.wordLength, 5u);
  EXPECT_EQ(a.codingType, 1u);
  EXPECT_EQ(a.channelCount, 5u);
  EXPECT_EQ(a.sampleSize, 3u);
  EXPECT_EQ(a.channelAllocation, 0x13u);
  EXPECT_EQ(a.levelShift, 10u);
  EXPECT_EQ(a.downmixInhibit, 1u);
  const struct {
    // Packet kind 0 is split by bit 1 of the first status byte: 0x04 gives audioKind 0 and 0x06
    // gives 1. The other packet kinds follow as 2, 3 and 4, and kind 1 gives 2 here even with that
    // bit set.
    uint32_t packet_kind;
    uint8_t status1;
    uint32_t kind;
  } kinds[] = {{0, 0x04, 0}, {0, 0x06, 1}, {1, 0x06, 2}, {2, 0x04, 3}, {3, 0x04, 4}};
  for (const auto& k : kinds) {
    chip::hdmi_rx::set_stream(false, k.packet_kind);
    EXPECT_EQ(audio_of({6144, 74250, {k.status1}, 2}).audioKind, k.kind) << k.packet_kind;
  }
}

TEST_F(HdmiRx, CheckAudioAllowsTheCtsToWanderBy5) {
  init();
  inst().audio = audio_of({6144, 74250, {}, 2});
  inst().audioTime = 64;
  // Both ends of the tolerance are included: 74245 and 74255 lie exactly 5 away from the stored
  // 74250.
  for (uint32_t cts : {74245u, 74250u, 74255u}) {
    chip::hdmi_rx::set_audio({6144, cts, {}, 2});
    EXPECT_EQ(fwHDMI_CheckAudio(dev(), 0, &inst()), 1) << cts;
  }
  EXPECT_EQ(inst().audioTime, 64u);
  // 6 away from 74250, the first distance that counts as a change. The new CTS is stored and the
  // time restarts, just as for a new video format.
  chip::hdmi_rx::set_audio({6144, 74256, {}, 2});
  EXPECT_EQ(fwHDMI_CheckAudio(dev(), 0, &inst()), 0);
  EXPECT_EQ(inst().audio.cts, 74256u);
  EXPECT_EQ(inst().audioTime, 0u);
  // The steps build on each other. Each changed reading is stored, so the next one differs from it
  // in a single value: first N, then the rate code.
  chip::hdmi_rx::set_audio({6272, 74256, {}, 2});
  EXPECT_EQ(fwHDMI_CheckAudio(dev(), 0, &inst()), 0) << "another N";
  chip::hdmi_rx::set_audio({6272, 74256, {}, 10});
  EXPECT_EQ(fwHDMI_CheckAudio(dev(), 0, &inst()), 0) << "another rate";
  // An invalid reading returns 0 as well but is not stored, so the CTS from the last valid reading
  // remains.
  chip::hdmi_rx::set_audio({6272, 0, {}, 10});
  EXPECT_EQ(fwHDMI_CheckAudio(dev(), 0, &inst()), 0) << "not valid";
  EXPECT_EQ(inst().audio.cts, 74256u);
}

TEST_F(HdmiRx, GamutMetadataIsValidOnlyForASingleCurrentPacket) {
  const struct {
    uint8_t hb1, hb2;
    // 0 accepts the header and 1 to 5 name the reason for refusing it. In the first header byte
    // bit 7 is the next-field flag, bits 4 to 6 are the profile and the low four bits the affected
    // sequence number; the second byte holds the current number in its low four bits.
    int result;
  } headers[] = {
      {0x81, 0x30, 0},                   // next field, profile 0, affected 1; only packet, current 0
      {0x8A, 0x39, 0},                   // affected 10 after current 9
      {0x80, 0x3F, 0},                   // 15 wraps to 0
      {0x91, 0x30, 1},                   // profile 1
      {0x81, 0xB0, 2},                   // no current gamut
      {0x81, 0x10, 3},                   // the first of several packets
      {0x81, 0x20, 3}, {0x01, 0x30, 4},  // no next field
      {0x82, 0x30, 5},                   // not the sequence after the current one
  };
  for (const auto& h : headers) {
    uint8_t packet[31];
    // Each byte gets a value of its own, so a copy that is shifted or cut short fails the
    // comparison below.
    for (uint32_t i = 0; i < 31; ++i) packet[i] = static_cast<uint8_t>(0x40 + i);
    packet[0] = 0x0A;
    packet[1] = h.hb1;
    packet[2] = h.hb2;
    HFW_HDMI_GAMUT_INFO g;
    // The fill makes untouched bytes visible: reserved must still read 0xEE, while valid has to be
    // written as 0 for a refused header.
    std::memset(&g, 0xEE, sizeof g);
    EXPECT_EQ(fwHDMI_GetGamutInfo(dev(), 0, &g, packet), h.result) << std::hex << +h.hb1 << " " << +h.hb2;
    EXPECT_EQ(g.valid, h.result == 0 ? 1u : 0u);
    EXPECT_EQ(g.reserved, 0xEEu) << "the first byte is not written";
    EXPECT_EQ(std::memcmp(g.packet, packet, 31), 0) << "copied also with a bad header";
  }
}

TEST_F(HdmiRx, TheGettersCopyTheStoredRecordsAndThePacketGettersReport31Bytes) {
  init();
  // The four packets use ranges 0x20 apart. With 31 bytes each they do not overlap, so a getter
  // that returned another packet would be noticed.
  for (uint32_t i = 0; i < 31; ++i) {
    inst().aviPacket[i] = static_cast<uint8_t>(i);
    inst().audioInfoFrame[i] = static_cast<uint8_t>(0x20 + i);
    inst().acpPacket[i] = static_cast<uint8_t>(0x40 + i);
    inst().spdPacket[i] = static_cast<uint8_t>(0x60 + i);
  }
  // The four packet getters share one signature, which lets a single loop check the copy, the
  // length and the error results of each.
  int (*getters[])(tag_HKD_DEVICE_INFO*, uint32_t, uint8_t*, uint32_t*) = {HfwHDMI_GetAviPkt, HfwHDMI_GetAudPkt,
                                                                           HfwHDMI_GetAcpPkt, HfwHDMI_GetSpdPkt};
  const uint8_t first[] = {0x00, 0x20, 0x40, 0x60};
  for (uint32_t g = 0; g < 4; ++g) {
    uint8_t out[31] = {};
    uint32_t length = 0;
    ASSERT_EQ(getters[g](dev(), 0, out, &length), HFW_HDMI_OK);
    EXPECT_EQ(length, 31u);
    EXPECT_EQ(out[0], first[g]);
    EXPECT_EQ(out[30], first[g] + 30);
    EXPECT_EQ(getters[g](dev(), 0, out, nullptr), HFW_HDMI_NULL_POINTER);
    EXPECT_EQ(getters[g](dev(), 0, nullptr, &length), HFW_HDMI_NULL_POINTER);
    EXPECT_EQ(getters[g](dev(), 2, out, &length), HFW_HDMI_BAD_INSTANCE);
  }
  inst().audio.sampleRate = 48000;
  inst().gamut.valid = 1;
  // 0x6F combines the values 0x01, 0x02, 0x04, 0x08, 0x20 and 0x40 of the status word. It is
  // stored by hand here, because the getter hands out the stored word.
  inst().status = {0x6F, 1};
  HFW_HDMI_AUDIO_INFO audio;
  HFW_HDMI_GAMUT_INFO gamut;
  HFW_HDMI_SYSTEM_STATUS status;
  HFW_HDMI_DEVICE_INFO device;
  ASSERT_EQ(HfwHDMI_GetAudioInfo(dev(), 0, &audio), HFW_HDMI_OK);
  EXPECT_EQ(audio.sampleRate, 48000u);
  ASSERT_EQ(HfwHDMI_GetGamutInfo(dev(), 0, &gamut), HFW_HDMI_OK);
  EXPECT_EQ(gamut.valid, 1u);
  ASSERT_EQ(HfwHDMI_GetSystemStatus(dev(), 0, &status), HFW_HDMI_OK);
  EXPECT_EQ(status.status, 0x6Fu);
  EXPECT_EQ(status.statusValid, 1u);
  ASSERT_EQ(HfwHDMI_GetDeviceInfo(dev(), 0, &device), HFW_HDMI_OK);
  EXPECT_EQ(device.valid, 1u);
  EXPECT_EQ(HfwHDMI_GetAudioInfo(dev(), 0, nullptr), HFW_HDMI_NULL_POINTER);

  // The video getter reads the receiver afresh into the stored record.
  chip::hdmi_rx::set_video(hdmitest::k720p);
  HFW_HDMI_VIDEO_INFO video;
  ASSERT_EQ(HfwHDMI_GetVideoInfo(dev(), 0, &video), HFW_HDMI_OK);
  EXPECT_EQ(video.hTotal, 1650u);
  // The instance must hold the same record that the caller got, unlike with fwHDMI_GetVideoInfo,
  // which fills the record it is given.
  EXPECT_EQ(inst().video.hTotal, 1650u);
  EXPECT_EQ(inst().video.valid, 1u);
}

TEST_F(HdmiRx, TheDebugVideoRouteIsOneLoggedWrite) {
  EXPECT_EQ(HfwHDMI_DebugVideo(dev(), 0, 5), HFW_HDMI_OK);
  // The argument 5 does not reach the register as it is; it switches on the single bit 0x200, and
  // 0 clears it.
  EXPECT_EQ(chip::reg_peek(HFW_HDMI_DEBUG_VIDEO_REG), 0x200u);
  EXPECT_EQ(HfwHDMI_DebugVideo(dev(), 0, 0), HFW_HDMI_OK);
  EXPECT_EQ(chip::reg_peek(HFW_HDMI_DEBUG_VIDEO_REG), 0u);
  const auto log = hkdtest::event_tap_register_writes(HFW_HDMI_DEBUG_VIDEO_REG, HFW_HDMI_DEBUG_VIDEO_REG);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].value, 0x200u);
  EXPECT_EQ(log[1].value, 0u);
  EXPECT_EQ(HfwHDMI_DebugVideo(nullptr, 0, 1), HFW_HDMI_NULL_POINTER);
  // The packet getters answer instance 2 with HFW_HDMI_BAD_INSTANCE, so callers cannot expect one
  // common code for a wrong instance.
  EXPECT_EQ(HfwHDMI_DebugVideo(dev(), 2, 1), HFW_HDMI_NOT_SERVED) << "any instance but 0";
}

TEST_F(HdmiRx, TheDebugAudioRouteWritesItsFieldsInOrderEachLogged) {
  // Registers that gain bits start at 0, while those that lose bits start at all ones below. Each
  // expected value is then the sum of the fields written so far: 0x276C goes from 0x02000000 over
  // 0x82000000 and 0x82000010 to 0xC2000010.
  for (uint32_t r : {0x276Cu, 0x2768u, 0x2444u, 0x2448u, 0x25D4u}) chip::reg_poke(r, 0);
  // The field in this register is cleared twice. The second write leaves 0xFFFFFF3F unchanged but
  // must still appear in the log.
  chip::reg_poke(0xACC, 0xFFFFFFFFu);
  chip::reg_poke(0x26D4, 0xFFFFFFFFu);
  fwHDMI_DebugAudio(dev());
  // clang-format off
  const hkdtest::Event expected[] = {
      {0x276C, 0x02000000}, {0x2768, 0x80000000}, {0x276C, 0x82000000},                     // routes
      {0x2444, 0x00000800}, {0x2444, 0x00001800}, {0x2444, 0x00003800},                     // bit 11, 12, 13
      {0x2448, 0x00001000}, {0x2448, 0x00003000},                                           //
      {0x276C, 0x82000010}, {0xACC, 0xFFFFFF3F},  {0x276C, 0xC2000010},                     //
      {0x25D4, 0x02000000}, {0x25D4, 0x02400000}, {0xACC, 0xFFFFFF3F}, {0x26D4, 0xFFFFFDFF},  //
  };
  // clang-format on
  const auto log = hkdtest::event_tap_register_writes(0x800, 0x2FFC);
  // Stops the test when the counts differ, since the loop indexes expected by the length of the
  // log.
  ASSERT_EQ(log.size(), sizeof expected / sizeof expected[0]);
  for (uint32_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].id, expected[i].id) << i;
    EXPECT_EQ(log[i].value, expected[i].value) << std::hex << "write " << std::dec << i << " read back";
  }
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL2), 0xF8u);
  EXPECT_EQ(reg(AUD_OUT_CTL1), 0x1Fu);
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL1), 0u);
  EXPECT_EQ(reg(AUD_OUT_I2S_MAP), 0u);
  fwHDMI_DebugAudio(nullptr);  // nothing, no fault
}

TEST_F(HdmiRx, TheSpdifDebugSettingsPickTheOutputsLowBits) {
  init();
  const struct {
    uint32_t w0, w1;
    // The base value is 0x1C; w0 sets bit 1 and w1 sets bit 0. A setting of 3 in both gives 0x1F,
    // so bits 5 to 7 stay clear.
    uint8_t out_ctl1;
  } cases[] = {{0, 0, 0x1C}, {1, 0, 0x1E}, {0, 1, 0x1D}, {3, 3, 0x1F}};
  for (const auto& c : cases) {
    const HFW_HDMI_SPDIF_DEBUG s = {{c.w0, c.w1}};
    ASSERT_EQ(HfwHDMI_DebugAudioSpdif(dev(), 0, &s), HFW_HDMI_OK);
    EXPECT_EQ(reg(AUD_OUT_CTL1), c.out_ctl1) << c.w0 << " " << c.w1;
    // The settings are stored as given, so a 3 is kept as 3 although the register shows just one
    // bit for it.
    EXPECT_EQ(inst().spdifDebug.w[0], c.w0);
    EXPECT_EQ(inst().spdifDebug.w[1], c.w1);
  }
  EXPECT_EQ(HfwHDMI_DebugAudioSpdif(dev(), 0, nullptr), HFW_HDMI_NULL_POINTER);
}

TEST_F(HdmiRx, TheI2sDebugSettingsProgramTheLinesOutput) {
  init();
  set(AUD_OUT_CHNL_MUTE, 0xF0);
  HFW_HDMI_I2S_DEBUG s = {{0x110, 2, 0xDEAD, 1, 0, 1, 1, 0, 1, 1, 0, 1, 3, 1}};
  ASSERT_EQ(HfwHDMI_DebugAudioI2S(dev(), 0, &s), HFW_HDMI_OK);
  // The message lists the sources from bit 0 upwards: 1, 0, 1, 1, 0, 1, 1 make 0x6D.
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL1), 0x6Du) << "w9, w7, w6, w8, w4, a 16-bit word, w3";
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL2), 0x49u) << "bit 3 kept from the route, w11, w10, line 2's w5";
  EXPECT_EQ(reg(AUD_OUT_I2S_MAP), 0x30u);
  EXPECT_EQ(reg(AUD_OUT_CHNL_MUTE), 0xF4u);
  EXPECT_EQ(std::memcmp(&inst().i2sDebug, &s, sizeof s), 0);

  s.w[1] = 2;
  s.w[13] = 0;
  s.w[0] = 24;
  ASSERT_EQ(HfwHDMI_DebugAudioI2S(dev(), 0, &s), HFW_HDMI_OK);
  EXPECT_EQ(reg(AUD_OUT_CHNL_MUTE), 0xF0u) << "line 2 unmuted, the others kept";
  // A word length of 24 drops bit 5, and 0x6D becomes 0x4D.
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL1), 0x4Du) << "not a 16-bit word";

  // A line outside the byte's fields programs no line bit and no fault.
  s.w[1] = 40;
  s.w[13] = 1;
  ASSERT_EQ(HfwHDMI_DebugAudioI2S(dev(), 0, &s), HFW_HDMI_OK);
  EXPECT_EQ(reg(AUD_OUT_I2S_CTL2), 0x09u);
  EXPECT_EQ(reg(AUD_OUT_I2S_MAP), 0u);
  EXPECT_EQ(reg(AUD_OUT_CHNL_MUTE), 0xF0u);
}

TEST_F(HdmiRx, TheRegisterDumpPrintsEveryNamedRegisterInIndexOrder) {
  init();
  // Drops whatever was logged up to here, so that the first line read back belongs to the dump.
  hk_log_clear();
  const int result = HfwHDMI_Register_Dump(dev());
  std::vector<char> text(64 * 1024);
  text.resize(hk_log_read(text.data(), text.size()));
  const std::string log(text.begin(), text.end());
  std::vector<std::string> lines;
  // The split counts on the log ending with a newline. Each piece keeps its newline, which the
  // later comparisons and the length check rely on.
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    lines.push_back(log.substr(at, end - at + 1));
    at = end + 1;
  }
  // Has to stop the test on a mismatch, because fixed positions of the vector are read next.
  ASSERT_EQ(lines.size(), hfw_hdmi_named_registers());
  EXPECT_EQ(lines.size(), 155u);
  // Values are printed in hexadecimal without a prefix, so this 11 is 0x11. Names and their uneven
  // spacing are compared literally and have to change together with the name table.
  EXPECT_EQ(lines[0], "HDMI_PORT_SEL (0x10) = \t11\n");
  EXPECT_EQ(lines[1], "SW_RST  (0x11) = \t0\n");
  EXPECT_EQ(lines[8], "SYS_PWR_DWN1   (0x18) = \t0\n");
  EXPECT_EQ(lines[10], "SYS_PWR_DWN3   (0x1a) = \t84\n");
  EXPECT_EQ(lines[11], "PIO_CTL   (0x1b) = \t0\n");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "VID_HORI_RESO_HIGH_BYTE (0x72) = \t0\n"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HSYNC_ACTV_WIDT_HIGH_BYTE (0x7d) = \t0\n"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "VID_CHNL_MAPP   (0x8a) = \t0\n"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CHIP_CTL  (0xe3) = \te5\n"), lines.end());
  EXPECT_EQ(lines.back(), "PRBS_ERR_CNT4  (0xf1) = \t0\n");
  // A successful dump returns the length of its last line and not HFW_HDMI_OK, so a caller must
  // not take a non-zero result as an error.
  EXPECT_EQ(result, static_cast<int>(lines.back().size())) << "the last print's result";
  EXPECT_EQ(HfwHDMI_Register_Dump(nullptr), HFW_HDMI_NULL_POINTER);
}

}  // namespace
