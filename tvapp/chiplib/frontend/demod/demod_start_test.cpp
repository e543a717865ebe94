// Start and stop on the chip model with sources in its RF environment:
// 8-VSB at 57 MHz from tuning to lock, automatic detection, the analogue and
// COFDM programming, the digital receiver's tables, refused formats and an
// enable that is not confirmed.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock/clock.h"
#include "tvapp/chiplib/frontend/demod/demod_testing.h"

namespace {

using namespace demodtest;

// Opens the receiver once per test and then clears the model's logs, so the services and writes a
// test compares are those of its own calls and not of the open. `state()` fetches the driver's
// state anew from the chip handle; tests read it to check results and write it to set up
// conditions.
class DemodStart : public DemodBoard {
 protected:
  void SetUp() override {
    DemodBoard::SetUp();
    fat_ = open_receiver();
    clear_logs();
  }
  // Status item 9 with the request bits; answers the record.
  std::vector<uint32_t> fat_status(uint32_t bits, uint32_t* result = nullptr) {
    // The same buffer carries the request in and the answer out: word 0 holds the request bits on
    // entry. With `result` null a non-zero answer fails the test; with a pointer the caller judges
    // the code itself.
    std::vector<uint32_t> w(kFatStatusWords);
    w[0] = bits;
    uint32_t r = scdGetStatus(fat_, SCD_STATUS_FAT, w.data(), SCD_STATUS_FAT_SIZE);
    if (result) *result = r;
    else EXPECT_EQ(r, 0u) << out_->text();
    return w;
  }
  // Whether `part` occurs in `all` as one run.
  static bool contains_run(const Writes& all, const Writes& part) {
    // The writes must be adjacent and in the script's order. An empty `part` would match anywhere,
    // which is why the caller also checks that the section has 10 entries.
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
  }
  // A section is a flat list of address and value pairs ended by a negative address. Values are
  // cut to their low byte, the form in which the model logs them.
  static Writes section_of(const int32_t* p) {
    Writes w;
    for (; p[0] >= 0; p += 2) w.emplace_back(p[0], p[1] & 0xFF);
    return w;
  }
  ChipDriverState* state() { return chip_State(chip()); }
  SCD_HANDLE fat_ = nullptr;
};

// Request bits for the lock, the format and the symbol rate. Bit 1 alone is enough for the format,
// as the analogue test shows.
constexpr uint32_t kLockFormatRate = 1u << 0 | 1u << 1 | 1u << 27;

// The tune comes first because it leaves the tuner's IF in the driver state, and the start builds
// the carrier service from it. Everything after that depends on the manual clock: the settling
// time can be compared exactly and lock appears only when the test moves time on.
TEST_F(DemodStart, AnEightVsbSourceAt57MHzTunesStartsAndLocks) {
  add_source(57000000, SCD_MOD_FORMAT__8VSB, 312, 0x5A00);
  ASSERT_EQ(scdSetTunerFrequency(fat_, 57000000, SCD_MOD_FORMAT__8VSB), 0u) << out_->text();
  EXPECT_EQ(services(), (Strings{"2: 05 C0 0C A0 C2 11"})) << "the TD1636F's bytes through the I2C service";
  EXPECT_EQ(state()->tuner_if_hz, 44000000u) << "from the tuner's status record";
  EXPECT_EQ(state()->tuner_offset_hz, 0u);

  clear_logs();
  const uint64_t before = pc::now_ns();
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__8VSB), 0u) << out_->text();
  EXPECT_EQ(pc::now_ns() - before, 200'000'000u) << "the settling delay, on the clock";
  EXPECT_EQ(out_->text(), "");
  const Writes w = writes();
  EXPECT_TRUE(contains_run(w, section_of(state()->events[0]))) << "event 200 of the TD1636F script";
  EXPECT_EQ(section_of(state()->events[0]).size(), 10u);
  EXPECT_EQ(writes_in(0xF090, 0xF090), (Writes{{0xF090, 0x80}}));
  EXPECT_EQ(chip::demod::peek(0xF091), 0x80) << "the enable shows in 0xF091";
  // A service 0 line reads as address, count, data: F4 82, then 03, then 2D E2 00, which is
  // 3006976, the gain in the {2, 0, 1} row of the receiver table test below.
  EXPECT_EQ(services(), (Strings{"26: 80 D0 35 00 00", "28: 01 02 00", "0: F4 82 03 2D E2 00"}))
      << "the carrier word of 44 MHz, the path block, the receiver's 24-bit gain";
  EXPECT_EQ(static_cast<ScdReceiverEntry*>(fat_)->state, SCD_STATE_RUNNING);
  EXPECT_EQ(state()->format, SCD_MOD_FORMAT__8VSB);

  // Lock follows the acquisition delay.
  std::vector<uint32_t> s = fat_status(kLockFormatRate);
  // Asked before the clock is moved, so this proves that a successful start does not mean lock;
  // only the advance below lets the model acquire.
  EXPECT_EQ(s[kFatLock], 0u) << "not yet";
  pc::advance(chip::demod::kAcquisitionNs);
  s = fat_status(kLockFormatRate | 1u << 6);
  EXPECT_EQ(s[kFatLock], 1u);
  EXPECT_EQ(s[kFatFormat], SCD_MOD_FORMAT__8VSB);
  EXPECT_EQ(s[kFatSymbolRate], 10762237u);
  EXPECT_EQ(s[1], 1u) << "the framework's started flag";
  EXPECT_EQ(s[kFatSnr], 312u) << "the source's SNR";
  EXPECT_EQ(s[4], 1000u);
  EXPECT_EQ(s[5], 1u);
  EXPECT_EQ(chip::demod::locked_source()->frequency_hz, 57000000u);

  // Stopping drops the enable and the lock.
  clear_logs();
  ASSERT_EQ(scdStop(fat_), 0u);
  // The range spans the registers between the two as well, so the exact comparison also shows that
  // the stop writes nothing else from 0xF090 to 0xF101, and that 0xF101 comes before the enable is
  // dropped.
  EXPECT_EQ(writes_in(0xF090, 0xF101), (Writes{{0xF101, 0x02}, {0xF090, 0x00}}))
      << "0xF101 with bit 1 set and bit 2 clear (it held 4)";
  s = fat_status(kLockFormatRate);
  EXPECT_EQ(s[kFatLock], 0u);
  EXPECT_EQ(s[kFatFormat], 0u);
}

TEST_F(DemodStart, DetectionFindsTheSourcesFormatOrAnswers15) {
  struct Case {
    uint32_t format;
    uint32_t rate;
    const char* enable;
  };
  // Each row has the source's format, the symbol rate status must report once locked, and the
  // expected enable byte as hexadecimal text, parsed below with base 16.
  const Case cases[] = {{4, 5360537, "20"}, {3, 5056941, "40"}, {2, 10762237, "80"}};
  for (const Case& c : cases) {
    // The previous pass left a source on the same frequency. Without this, detection would have
    // two formats to choose from and the case would prove nothing.
    chip::rf::clear_sources();
    add_source(213000000, c.format);
    ASSERT_EQ(scdSetTunerFrequency(fat_, 213000000, SCD_MOD_FORMAT__FAT_AUTO), 0u);
    clear_logs();
    ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__FAT_AUTO), 0u) << out_->text();
    EXPECT_EQ(services_of(13), (Strings{"13: FF 00"})) << "level 100 % of 255, detection disabled";
    // E0 is 80 | 40 | 20, the enable bytes of the three candidate formats together, where the
    // explicit 8-VSB start passes 80 alone.
    EXPECT_EQ(services_of(26), (Strings{"26: E0 D0 35 00 00"}));
    EXPECT_EQ(state()->format, c.format);
    EXPECT_EQ(chip::demod::peek(0xF090), std::stoul(c.enable, nullptr, 16));
    pc::advance(chip::demod::kAcquisitionNs);
    std::vector<uint32_t> s = fat_status(kLockFormatRate);
    EXPECT_EQ(s[kFatLock], 1u) << c.format;
    EXPECT_EQ(s[kFatFormat], c.format);
    EXPECT_EQ(s[kFatSymbolRate], c.rate);
    ASSERT_EQ(scdStop(fat_), 0u);
  }
  // The detection record's level and enable reach service 13.
  uint32_t detection[3] = {1, 40, 0};
  ASSERT_EQ(scdSetConfig(fat_, 11, detection, sizeof detection), 0u);
  clear_logs();
  // Needs no new tune: the last case's source is still on the air and the tuner still stands at
  // 213 MHz, so detection succeeds and the test can look at service 13 alone.
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__FAT_AUTO), 0u);
  EXPECT_EQ(services_of(13), (Strings{"13: 66 01"})) << "40 % of 255 = 102";
  ASSERT_EQ(scdStop(fat_), 0u);

  // Nothing on the air: the start fails and nothing is enabled.
  chip::rf::clear_sources();
  clear_logs();
  EXPECT_EQ(scdStart(fat_, SCD_MOD_FORMAT__FAT_AUTO), 15u);
  EXPECT_EQ(state()->format, 0u);
  // Checks the log and not the register's value, so a start that enabled the receiver and then
  // took it back would fail here too.
  EXPECT_TRUE(writes_in(0xF090, 0xF090).empty());
  EXPECT_NE(static_cast<ScdReceiverEntry*>(fat_)->state, SCD_STATE_RUNNING);
}

TEST_F(DemodStart, BadFormatsAndHandlesAreRefusedAfterTheResetPulse) {
  // Entries built on the stack serve as handles because the driver is called directly, past the
  // framework. Only the kind is given; the remaining fields are zero.
  ScdReceiverEntry fdc = {SCD_KIND_FDC};
  ScdReceiverEntry free_entry = {SCD_KIND_FREE};
  struct Case {
    SCD_HANDLE handle;
    uint32_t format;
    uint32_t pulse_register;
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {fat_, 6, 0xF00D, "chip_Start: bad FAT format\n"},  {fat_, 0, 0xF00D, "chip_Start: bad FAT format\n"},
      {fat_, 1, 0xF00D, "chip_Start: bad FAT format\n"},  {fat_, 34, 0xF00D, "chip_Start: bad FAT format\n"},
      {&fdc, 7, 0xF00C, "chip_Start: bad FDC format\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    clear_logs();
    out_->clear();
    // A refusal still costs exactly two writes, bit 0 set and then cleared in the reset register
    // of the receiver's kind, because the pulse comes before the format is examined. Moving the
    // format check ahead of the pulse would break this.
    EXPECT_EQ(chip_Start(chip(), c.handle, c.format), 3u) << c.format;
    EXPECT_EQ(out_->text(), c.message);
    const Writes w = writes();
    ASSERT_EQ(w.size(), 2u) << c.format;
    EXPECT_EQ(w[0].first, c.pulse_register);
    EXPECT_EQ(w[0].second & 1u, 1u);
    EXPECT_EQ(w[1].second & 1u, 0u);
  }
  out_->clear();
  EXPECT_EQ(chip_Start(chip(), &free_entry, 2), 3u);
  EXPECT_EQ(chip_Stop(chip(), &free_entry), 3u);
  EXPECT_EQ(out_->text(), "chip_Start: unknown handle\nchip_Stop: unknown handle\n");
  // The chip model has no out-of-band receiver: its start is never
  // confirmed.
  EXPECT_EQ(chip_Start(chip(), &fdc, 6), 15u);
  EXPECT_EQ(chip::demod::peek(0xF096), 3) << "out-of-band mode 2";
  EXPECT_EQ(chip_Stop(chip(), &fdc), 0u);
}

TEST_F(DemodStart, WithoutATunerIfTheDigitalStartSkipsTheCarrierService) {
  // Zero stands for no tuner IF. The start then has no frequency to pass on, so it leaves out
  // service 26 and keeps the carrier already in the state. No source is added either: with an
  // explicit format a start succeeds without a signal.
  state()->tuner_if_hz = 0;
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__64QAM), 0u);
  EXPECT_TRUE(services_of(26).empty());
  EXPECT_EQ(chip::demod::peek(0xF090), 0x40);
  EXPECT_EQ(state()->carrier_hz, 44000000u) << "unchanged";
}

TEST_F(DemodStart, Cofdm31RunsEvent800AndSetsItsBandwidth) {
  ASSERT_EQ(scdSetTunerFrequency(fat_, 474000000, 31), 0u);
  // Set after the tune and before the start, which turns them into bits of 0xF099: option 3 gives
  // 0x08 and option 7 gives 0x80, together 0x88.
  state()->options[3] = 1;
  state()->options[7] = 1;
  clear_logs();
  ASSERT_EQ(scdStart(fat_, 31), 0u) << out_->text();
  EXPECT_EQ(state()->last_event, 800u);
  EXPECT_EQ(chip::demod::peek(0xF098), 1);
  // 38764 is 0x976C, held high byte first in 0xF75B and 0xF75C.
  EXPECT_EQ(model_be(0xF75B, 2), 38764u);
  EXPECT_EQ(services_of(0).size(), 6u) << "0xF201, 0xF209, 0xF482, 0xF75B, then 0xF201 and 0xF209 again";
  EXPECT_NE(std::find(services_of(0).begin(), services_of(0).end(), "0: F7 5B 02 97 6C"), services_of(0).end());
  EXPECT_EQ(chip::demod::peek(0xF099), 0x88) << "options 3 and 7";
  EXPECT_EQ(model_be(0xF209, 3), 3411263u);
  EXPECT_EQ(model_be(0xF201, 3), chip_CarrierWord(44000000u)) << "the tuner's IF plus offset";
  EXPECT_EQ(chip::demod::peek(0xF00B) & 0x0F, 0x0B);
  EXPECT_EQ(chip::demod::peek(0xF090), 0x08);
  EXPECT_EQ(model_be(0xF482, 3), 0x800000u);
}

TEST_F(DemodStart, AnAnalogueStartClampsTheOffsetOnlyForTheAgcLimits) {
  state()->tuner_if_hz = 45000000;
  // 1 MHz lies beyond the 290 kHz clamp on purpose, so that the two uses of the offset give
  // different results. 0xF209 takes it whole, 1,000,000 + 1,750,000 = 2,750,000 Hz, while the
  // limits at 0xF255 and 0xF257 are worked out from 290,000 Hz.
  state()->tuner_offset_hz = 1000000;
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__NTSC), 0u) << out_->text();
  // Both divisions drop their remainder: 44,000,000 div 256 is 171,875, times 5081 is 873,296,875,
  // and div 64 gives 13,645,263. Doing them in another order could change the last digits.
  EXPECT_EQ(model_be(0xF201, 3), 13645263u) << "((44,000,000 div 256) x 5081) div 64";
  EXPECT_EQ(model_be(0xF209, 3), 3411315u) << "the unclamped offset plus 1.75 MHz";
  // The limits are 16-bit two's complement: 0x800D is 32,781, and 32,781 - 65,536 = -32,755.
  EXPECT_EQ(model_be(0xF255, 2), 0x800Du) << "-32,755 from the offset clamped to 290 kHz";
  EXPECT_EQ(model_be(0xF257, 2), 0x269Cu) << "9,884";
  EXPECT_EQ(state()->carrier_hz, 44000000u);
  EXPECT_EQ(chip::demod::peek(0xF092), 0) << "NTSC's standard code";
  EXPECT_EQ(chip::demod::peek(0xF090), 0x10);
  EXPECT_EQ(chip::demod::peek(0xF02A) & 0x60, 0x60);
  EXPECT_EQ(chip::demod::processor(), chip::demod::Processor::kRunning) << "the capture view holds nothing";
  EXPECT_EQ(chip::demod::peek(0xF02B) & 0x0C, 0x04);
  EXPECT_EQ(state()->last_event, 500u);
  EXPECT_EQ(chip::demod::peek(0xFA00), 0x05) << "the built-in list of event 500";
  EXPECT_EQ(chip::demod::peek(0xFB39), 240) << "and the TD1636F's section";

  struct Standard {
    uint32_t format;
    uint8_t code;
    uint32_t event;
  };
  // No stop comes between these starts, so each one must also reprogram a receiver that is already
  // running. Three of the formats share event 600 and differ only in the standard code, which is
  // why both are compared.
  for (const Standard& k :
       {Standard{11, 9, 600}, Standard{19, 12, 600}, Standard{27, 19, 600}, Standard{29, 21, 700}}) {
    ASSERT_EQ(scdStart(fat_, k.format), 0u) << k.format;
    EXPECT_EQ(chip::demod::peek(0xF092), k.code) << k.format;
    EXPECT_EQ(state()->last_event, k.event) << k.format;
    std::vector<uint32_t> s = fat_status(1u << 1);
    EXPECT_EQ(s[kFatFormat], k.format) << "status item 9 maps the code back";
  }
}

TEST_F(DemodStart, AnEnableNotConfirmedWithin33ReadsAnswers15) {
  // The model holds the enable back for this many reads. With 32 it shows on read 33, the last one
  // the driver makes; with 33 it would need a 34th, so the two values sit on either side of the
  // limit.
  chip::demod::set_enable_ack_reads(32);
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__256QAM), 0u) << "shown on the 33rd read";
  chip::demod::set_enable_ack_reads(33);
  clear_logs();
  out_->clear();
  EXPECT_EQ(scdStart(fat_, SCD_MOD_FORMAT__256QAM), 15u);
  EXPECT_EQ(out_->text(), "scdStartFAT: error in set HI_VIDEO_STATUS\nscdStart: error starting chip\n");
  const Writes w = writes();
  ASSERT_GE(w.size(), 2u);
  // The two closing writes come even when the confirmation fails, so a caller that gets 15 must
  // not assume the chip was left untouched.
  EXPECT_EQ((Writes(w.end() - 2, w.end())), (Writes{{0xF063, 1}, {0xF101, 4}})) << "written all the same";
}

TEST_F(DemodStart, TheDigitalReceiverTablesFollowFormatModeAndSelector) {
  struct Case {
    uint32_t format, mode, selector;
    uint32_t f481, f48d, f482, f488, f48c, f48b;
    uint8_t f480_low;
  };
  // Rows with the same format and mode but another selector differ in the 0xF482 gain alone, for
  // example 3006976 against 2990981 for format 2. Mode 1 and format 30 take the fixed gain
  // 0x800000 instead.
  const Case cases[] = {
      {2, 0, 1, 0x90, 0x90, 3006976, 0, 0, 0, 0x01},   {2, 2, 1, 0x90, 0x90, 3326867, 0, 20, 1, 0x01},
      {2, 0, 0, 0x90, 0x90, 2990981, 0, 0, 0, 0x01},   {3, 0, 1, 0x70, 0x70, 4181954, 4, 0, 0, 0x09},
      {3, 2, 1, 0x90, 0x70, 6206197, 16, 91, 1, 0x09}, {3, 2, 0, 0x90, 0x70, 4159709, 16, 91, 1, 0x09},
      {4, 0, 1, 0x70, 0x70, 6017888, 6, 0, 0, 0x09},   {4, 2, 1, 0x90, 0x70, 6209948, 16, 6, 1, 0x09},
      {4, 0, 7, 0x70, 0x70, 5985878, 6, 0, 0, 0x09},   {4, 1, 7, 0x00, 0x00, 0x800000, 6, 0, 0, 0x0C},
      {30, 0, 1, 0x70, 0x70, 0x800000, 6, 0, 0, 0x09},
  };
  for (const Case& c : cases) {
    // The setup routine reads its three inputs from the driver state, so they are planted there
    // and the routine is called directly. That reaches combinations without a full start for each.
    ChipDriverState* s = state();
    s->format = c.format;
    s->in_band_config[5] = c.mode;
    s->in_band_config[8] = c.selector;
    ASSERT_EQ(chip_SetupDigitalReceiver(0, chip()), 0u);
    const std::string at = std::to_string(c.format) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.selector);
    EXPECT_EQ(chip::demod::peek(0xF481), c.f481) << at;
    EXPECT_EQ(chip::demod::peek(0xF48D), c.f48d) << at;
    EXPECT_EQ(model_be(0xF482, 3), c.f482) << at;
    EXPECT_EQ(chip::demod::peek(0xF488), c.f488) << at;
    EXPECT_EQ(chip::demod::peek(0xF48C), c.f48c) << at;
    EXPECT_EQ(chip::demod::peek(0xF48B), c.f48b) << at;
    // The mask keeps bit 6 and the low four bits, so a row with 0x09 must read 0x49. Bits 4, 5 and
    // 7 are left out of the comparison.
    EXPECT_EQ(chip::demod::peek(0xF480) & 0x4F, 0x40 | c.f480_low) << at;
  }
  // A 256-QAM start in receiver mode 1, configured through item 5.
  uint32_t config[17] = {1, 1, 1, 1, 1, 1, 0, 0, 9};
  ASSERT_EQ(scdSetConfig(fat_, 5, config, sizeof config), 0u);
  ASSERT_EQ(scdStart(fat_, SCD_MOD_FORMAT__256QAM), 0u);
  EXPECT_EQ(model_be(0xF482, 3), 0x800000u) << "whatever word 8 holds";
}

TEST_F(DemodStart, FrequencyWordsRoundToTheNearestStep) {
  for (uint32_t hz : {0u, 1u, 44000000u, 36150000u, 36166666u, 54099999u, 3000000000u}) {
    // Adding half the divisor before dividing rounds to nearest: the result is hz x 2^24 / clock +
    // 1/2, cut to a whole number. The widening to 64 bits comes before the shift, since
    // 3,000,000,000 shifted by 25 does not fit in 32; zero gives zero.
    const uint64_t exact = ((static_cast<uint64_t>(hz) << 25) + kSamplingClockHz) / (2ull * kSamplingClockHz);
    EXPECT_EQ(chip_CarrierWord(hz), exact) << hz;
  }
}

}  // namespace
