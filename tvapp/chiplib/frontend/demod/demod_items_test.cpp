// Configuration and status items on the chip model: sizes, the in-band
// status record with its implied request bits and signed fields, the BERT,
// captures of a locked source, the register compositions and the service 14
// pair that keeps the mailbox.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock/clock.h"
#include "tvapp/chiplib/frontend/demod/demod_testing.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"

namespace {

using namespace demodtest;
using Words = std::vector<uint32_t>;

// Fixture with one opened in-band receiver on the chip model. The helpers derive the byte size
// from the vector length, so a test must give a vector of the item's exact word count. Items whose
// size is not a whole number of words are called directly instead.
class DemodItems : public DemodBoard {
 protected:
  void SetUp() override {
    DemodBoard::SetUp();
    fat_ = open_receiver();
    // Opening the receiver causes its own register traffic; clearing the logs lets a test compare
    // them with just what its items did.
    clear_logs();
  }
  uint32_t status(uint32_t item, Words* w, SCD_HANDLE handle = nullptr) {
    return chip_GetStatus(chip(), handle ? handle : fat_, item, w->data(), static_cast<uint32_t>(w->size() * 4));
  }
  // Takes the words by value, so a test can pass a braced list and reuse its own vector
  // afterwards.
  uint32_t config(uint32_t item, Words w, SCD_HANDLE handle = nullptr) {
    return chip_SetConfig(chip(), handle ? handle : fat_, item, w.data(), static_cast<uint32_t>(w.size() * 4));
  }
  void lock_on(uint32_t hz, uint32_t format) {
    add_source(hz, format, 275, 0x3210);
    tune_and_start(fat_, hz, format);
    // The clock is moved on by the model's acquisition time so that lock is reached without real
    // waiting. Reading status straight after the start would find an unlocked receiver.
    pc::advance(chip::demod::kAcquisitionNs);
    clear_logs();
  }
  ChipDriverState* state() { return chip_State(chip()); }
  SCD_HANDLE fat_ = nullptr;
  // The items look only at the kind word at the start of a handle, so this bare entry is enough to
  // take the out-of-band paths without opening a second receiver.
  ScdReceiverEntry fdc_ = {SCD_KIND_FDC};
};

TEST_F(DemodItems, EachItemTakesItsOneSizeAndUnknownItemsAreRefused) {
  // A 0 marks items 3 and 4, which do not exist; the loop skips them and they are checked as
  // unknown further down. The numbers repeat the tables in the code, so a changed size has to be
  // changed in both places.
  const uint32_t config_sizes[18] = {12, 36, 12, 0, 0, 68, 16, 4, 16, 8, 52, 12, 4, 40, 4, 4, 12, 12};
  const uint32_t status_sizes[15] = {40, 8, 4, 8, 2048, 5120, 8, 4, 52, 160, 76, 9, 4, 12, 12};
  std::vector<uint8_t> buffer(8192, 0);
  for (uint32_t item = 0; item < 18; ++item) {
    if (config_sizes[item] == 0) continue;
    EXPECT_EQ(chip_SetConfig(chip(), fat_, item, buffer.data(), config_sizes[item] + 4), 3u) << item;
    EXPECT_EQ(chip_SetConfig(chip(), fat_, item, buffer.data(), config_sizes[item] - 1), 3u) << item;
  }
  for (uint32_t item = 0; item < 15; ++item) {
    EXPECT_EQ(chip_GetStatus(chip(), fat_, item, buffer.data(), status_sizes[item] + 4), 3u) << item;
  }
  // A refused size must leave no trace: no register write, no service and no message. The two
  // loops above must therefore run before the unknown items, which do log.
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(services().empty());
  EXPECT_EQ(out_->text(), "");
  for (uint32_t item : {3u, 4u, 18u}) EXPECT_EQ(chip_SetConfig(chip(), fat_, item, buffer.data(), 4), 3u) << item;
  EXPECT_EQ(chip_GetStatus(chip(), fat_, 15, buffer.data(), 4), 3u);
  EXPECT_EQ(out_->text(),
            "chip_SetConfig: unknown item\nchip_SetConfig: unknown item\nchip_SetConfig: unknown item\n"
            "chip_GetStatus: unknown item\n");
  EXPECT_EQ(chip_GetStatus(chip(), fat_, 9, nullptr, 160), 3u) << "no buffer";
  for (uint32_t item : {10u, 12u}) EXPECT_EQ(chip_SetConfig(chip(), fat_, item, buffer.data(), config_sizes[item]), 0u);
  for (uint32_t item : {7u, 8u}) EXPECT_EQ(chip_GetStatus(chip(), fat_, item, buffer.data(), status_sizes[item]), 0u);
  EXPECT_TRUE(writes().empty()) << "accepted, nothing done";
}

TEST_F(DemodItems, TheInBandRecordImpliesLockAndFormatAndFillsItsWords) {
  lock_on(57000000, SCD_MOD_FORMAT__8VSB);
  // Filled with a marker so that the zeros checked below prove that the record was cleared.
  Words w(40, 0xDEAD);
  w[0] = 1u << 6;
  ASSERT_EQ(status(9, &w), 0u);
  EXPECT_EQ(w[0], 1u << 6 | 1u << 1 | 1u << 0) << "bit 6 implies bit 1, which implies bit 0";
  EXPECT_EQ(w[kFatLock], 1u);
  EXPECT_EQ(w[kFatFormat], 2u);
  EXPECT_EQ(w[kFatSnr], 275u);
  EXPECT_EQ(w[4], 1000u);
  EXPECT_EQ(w[5], 1u);
  EXPECT_EQ(w[1], 0u) << "cleared (the framework fills it)";
  EXPECT_EQ(w[30], 0u);
  EXPECT_EQ(services(), (Strings{"24: 00", "12:"}));

  // Signed and packed fields from their registers.
  auto poke16 = [](uint32_t a, uint32_t v) {
    // High byte at the lower address, the order in which the 16-bit register reads put their bytes
    // together.
    chip::demod::poke(a, static_cast<uint8_t>(v >> 8));
    chip::demod::poke(a + 1, static_cast<uint8_t>(v));
  };
  poke16(0xF204, 0x2001);  // 14 bits: -8191
  // 0x81 is 129, above 128, so 129 - 256 = -127 is expected in word 12; 0x8001 below does the same
  // at 16 bits.
  chip::demod::poke(0xF2C1, 0x81);
  poke16(0xF249, 0x8001);
  chip::demod::poke(0xF358, 0x0D);
  // 0x53 splits into 3 from its two low bits and 5 from bits 4 to 6. The next two pokes test the
  // same kind of split: 0x06 gives 1 and 2, 0x5A gives 5.
  chip::demod::poke(0xF768, 0x53);
  chip::demod::poke(0xF752, 0x06);
  chip::demod::poke(0xF732, 0x5A);
  poke16(0xF322, 0xBEEF);
  // Bit 1 is requested because the service code under bit 16 and the symbol rate under bit 27
  // depend on the detected format.
  const uint32_t bits = 1u << 1 | 1u << 7 | 1u << 8 | 1u << 10 | 1u << 12 | 1u << 14 | 1u << 16 | 1u << 19 | 1u << 21 |
                        1u << 23 | 1u << 25 | 1u << 26 | 1u << 27 | 1u << 28;
  w.assign(40, 0);
  w[0] = bits;
  ASSERT_EQ(status(9, &w), 0u);
  EXPECT_EQ(static_cast<int32_t>(w[11]), -8191);
  EXPECT_EQ(static_cast<int32_t>(w[12]), -127);
  EXPECT_EQ(static_cast<int32_t>(w[14]), -32767);
  EXPECT_EQ(w[16], 0xBEEFu);
  EXPECT_EQ(w[18], 5u);
  EXPECT_EQ(w[19], 1u);
  EXPECT_EQ(w[27], 200u) << "option word 0 is 0";
  EXPECT_EQ(w[31], 3u);
  EXPECT_EQ(w[32], 5u);
  EXPECT_EQ(w[33], 1u);
  EXPECT_EQ(w[34], 2u);
  EXPECT_EQ(w[35], 5u);
  EXPECT_EQ(w[28], 54100000u);
  EXPECT_EQ(w[29], 54100000u - 44000000u);
  EXPECT_EQ(w[30], 10762237u);
  // The expected value is built from the model's own three bytes, since this test does not set
  // them; subtracting 2^24 repeats the conversion under test.
  EXPECT_EQ(static_cast<int32_t>(w[36]),
            static_cast<int32_t>(chip::demod::peek(0xF201) << 16 | chip::demod::peek(0xF202) << 8 |
                                 chip::demod::peek(0xF203)) -
                (1 << 24));
  EXPECT_EQ(services_of(8), (Strings{"8: 00"})) << "8-VSB's code";
  // The boundary of the signed rule, where a cast to a signed type would give -128 and -32768.
  chip::demod::poke(0xF2C1, 0x80);
  poke16(0xF249, 0x8000);
  w.assign(40, 0);
  w[0] = 1u << 8 | 1u << 10;
  ASSERT_EQ(status(9, &w), 0u);
  EXPECT_EQ(w[12], 128u) << "128 stays positive";
  EXPECT_EQ(w[14], 32768u);

  // The wrong handle, and a failing read.
  out_->clear();
  EXPECT_EQ(status(9, &w, &fdc_), 3u);
  EXPECT_EQ(out_->text(), "GetFATstatus returning ERROR !!!\n");
  out_->clear();
  // This write makes the following chip reads fail, which the test uses to reach the error return.
  // It comes last because nothing after it could read the chip normally.
  ASSERT_EQ(chip_WriteByte(0, chip(), 0xF02A, 0x40), 0u);
  w.assign(40, 0);
  w[0] = 1u << 4;
  EXPECT_NE(status(9, &w), 0u);
  EXPECT_TRUE(out_->contains("GetFATstatus returning ERROR !!!\n"));
}

TEST_F(DemodItems, TheBertNeedsItsInputAndReportsItsCount) {
  Words w(2);
  // The format is set directly in the driver state, so the status paths can be tested without a
  // tuned source.
  state()->format = SCD_MOD_FORMAT__64QAM;
  EXPECT_EQ(status(3, &w), 1u);
  EXPECT_EQ(out_->text(), "chip_GetBert: invalid BERT input\n") << "input 4: never configured";
  EXPECT_EQ(w, (Words{2, 0}));
  out_->clear();
  // The format is checked before the input, so the unset input is not reported this time.
  state()->format = SCD_MOD_FORMAT__NTSC;
  EXPECT_EQ(status(3, &w), 1u);
  EXPECT_EQ(out_->text(), "chip_GetBert: invalid modulation format\n");

  // Configured on input 3 of a 256-QAM receiver.
  ASSERT_EQ(config(1, {2, 3, 1, 0, 0, 0x11, 0x2, 0x3, 0x44}), 0u);
  // Words 2, 3, 1, 0, 0 make 0x5E. Word 3 is 0 and sets bit 1; word 4 is 0 and leaves the enable
  // bit off, which the later check for result 1 depends on.
  EXPECT_EQ(chip::demod::peek(0xF4C0) & 0x7F, 2 << 5 | 3 << 3 | 1 << 2 | 1 << 1);
  EXPECT_EQ(chip::demod::peek(0xF4C3), 0x44);
  EXPECT_EQ(chip::demod::peek(0xF4C8), 0x11);
  EXPECT_EQ(chip::demod::peek(0xF4C9), 0x23);
  // The low nibble is w7's four low bits, its higher bits dropped.
  ASSERT_EQ(config(1, {2, 3, 1, 0, 0, 0x11, 0xA, 0x1C, 0x44}), 0u);
  EXPECT_EQ(chip::demod::peek(0xF4C9), 0xAC);
  ASSERT_EQ(config(1, {2, 3, 1, 0, 0, 0x11, 0x2, 0x3, 0x44}), 0u);
  state()->format = SCD_MOD_FORMAT__256QAM;
  EXPECT_EQ(status(3, &w), 0u);
  EXPECT_EQ(w, (Words{2, 0})) << "not locked";
  // Bit 3 of 0xF400 is the lock flag for input 3. With lock present, the call gets as far as the
  // enable bit and fails there.
  chip::demod::poke(0xF400, 0x08);
  EXPECT_EQ(status(3, &w), 1u) << "the BERT is not enabled";
  chip::demod::poke(0xF4C0, chip::demod::peek(0xF4C0) | 1);
  // A count is delivered when bit 1 of 0xF4C1 and bit 0 of 0xF4C2 are both on. The four pokes that
  // follow place 12 13 14 15 in the count register, high byte first.
  chip::demod::poke(0xF4C1, 0x02);
  chip::demod::poke(0xF4C2, 0x01);
  for (uint32_t i = 0; i < 4; ++i) chip::demod::poke(0xF4C4 + i, static_cast<uint8_t>(0x12 + i));
  EXPECT_EQ(status(3, &w), 0u);
  EXPECT_EQ(w, (Words{1, 0x12131415}));
  // Adds bit 0 while the ready bits stay on, showing that state 0 takes precedence over an
  // available count.
  chip::demod::poke(0xF4C1, 0x03);
  EXPECT_EQ(status(3, &w), 0u);
  EXPECT_EQ(w[0], 0u);

  state()->format = SCD_MOD_FORMAT__8VSB;
  chip::demod::poke(0xF358, 0x01);
  EXPECT_EQ(status(3, &w), 0u);
  EXPECT_EQ(w, (Words{2, 0})) << "8-VSB: bit 0 of 0xF358 stops it";
}

TEST_F(DemodItems, CapturesUnpackTheModelsSamples) {
  lock_on(57000000, SCD_MOD_FORMAT__8VSB);
  Words w(1280);
  ASSERT_EQ(status(5, &w), 0u);
  ASSERT_EQ(chip::demod::capture_samples(), 1280u);
  // Compares with the model's own sample list by index, so a mistake in the nibble split or in the
  // groups of sixteen shows up as the first wrong position.
  for (uint32_t i = 0; i < 1280; ++i) ASSERT_EQ(static_cast<int32_t>(w[i]), chip::demod::capture_sample(i)) << i;
  EXPECT_EQ(chip::demod::peek(0xF02A), 0x60);
  EXPECT_EQ(services(), (Strings{"11: 00"}));
  // Bit 7 of 0xF09F is set while a service holds the mailbox; clear means the capture released it.
  EXPECT_EQ(chip::demod::peek(0xF09F) & 0x80, 0) << "released";

  w.assign(512, 0);
  ASSERT_EQ(status(4, &w), 0u);
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(static_cast<int32_t>(w[i]), chip::demod::capture_sample(i)) << i;

  // The first receiver is stopped and its source removed, so the second lock can come only from
  // the 256-QAM source.
  ASSERT_EQ(scdStop(fat_), 0u);
  chip::rf::clear_sources();
  lock_on(213000000, SCD_MOD_FORMAT__256QAM);
  // The item keeps its size of 1280 words for this format, but just 512 samples are delivered, so
  // the comparison stops there.
  w.assign(1280, 0);
  ASSERT_EQ(status(5, &w), 0u);
  EXPECT_EQ(services(), (Strings{"23: 00"}));
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(static_cast<int32_t>(w[i]), chip::demod::capture_sample(i)) << i;
  int negative = 0;
  for (uint32_t i = 0; i < 512; ++i) negative += static_cast<int32_t>(w[i]) < 0;
  // Guards against a source whose samples are all positive, with which missing sign extension
  // would go unnoticed.
  EXPECT_GT(negative, 100) << "sign-extended";

  state()->format = SCD_MOD_FORMAT__NTSC;
  EXPECT_EQ(status(5, &w), 3u);
}

TEST_F(DemodItems, ReadingsAndRegistersOfTheSmallItems) {
  add_source(57000000, SCD_MOD_FORMAT__8VSB, 300, 0x1234);
  // Tunes without starting the demodulator; the source's AGC value can be read at this stage
  // already.
  ASSERT_EQ(scdSetTunerFrequency(fat_, 57000000, SCD_MOD_FORMAT__8VSB), 0u);
  Words agc(10, 0xFFFF);
  agc[0] = 1u << 0 | 1u << 4;
  chip::demod::poke(0xF124, 0xFE);
  ASSERT_EQ(status(0, &agc), 0u);
  EXPECT_EQ(agc[kAgcIf], 0x1234u) << "the received source's AGC";
  EXPECT_EQ(static_cast<int32_t>(agc[5]), -2);
  EXPECT_EQ(agc[2], 0u) << "not asked: cleared";
  // The chip's own handle is neither in-band nor out-of-band, which reaches the refusal at the end
  // of the AGC item.
  EXPECT_EQ(status(0, &agc, chip()), 3u);

  Words readings(2);
  // 0xC1 has bits 7, 6 and 0 set; the item keeps bit 6 and adds bit 1, so 0x42 is expected. The
  // next two pokes form 0xFF38, which is -200 in 16 bits.
  chip::demod::poke(0xF011, 0xC1);
  chip::demod::poke(0xF013, 0xFF);
  chip::demod::poke(0xF014, 0x38);
  ASSERT_EQ(status(6, &readings), 0u);
  EXPECT_EQ(chip::demod::peek(0xF011), 0x42) << "its bit 6, and 2";
  EXPECT_EQ(chip::demod::peek(0xF35F) & 0x0F, 4);
  EXPECT_EQ(static_cast<int32_t>(readings[0]), -200);
  chip::demod::poke(0xF62A, 0x3F);
  chip::demod::poke(0xF62B, 0xFF);
  ASSERT_EQ(status(6, &readings, &fdc_), 0u);
  EXPECT_EQ(static_cast<int32_t>(readings[0]), -1) << "14 bits";

  const int32_t* script = nullptr;
  Words one(1);
  ASSERT_EQ(status(2, &one), 0u);
  std::memcpy(&script, one.data(), 4);
  EXPECT_EQ(script, TD1636_AGC_SCRIPT);
  EXPECT_EQ(status(2, &one, &fdc_), 3u);

  chip::demod::poke(0xF02D, 0x05);
  Words three(3);
  ASSERT_EQ(status(14, &three), 0u);
  EXPECT_EQ(three, (Words{1, 0, 1}));

  // Six bytes for a read of four: the two trailing 9s prove that neither the clearing nor the read
  // goes past the count.
  uint8_t raw[6] = {9, 9, 9, 9, 9, 9};
  for (uint32_t i = 0; i < 4; ++i) chip::demod::poke(0xF500 + i, static_cast<uint8_t>(0xB0 + i));
  three = {0xF500, 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw))};
  ASSERT_EQ(status(13, &three), 0u);
  EXPECT_EQ(fetest::hex_bytes(raw, 6), "B0 B1 B2 B3 09 09");
  three[1] = 0;
  EXPECT_EQ(status(13, &three), 0u) << "count 0 reads nothing";

  chip::demod::poke(0xF117, 0x07);
  // Zero words set their bits, so words 0 and 2 give bits 7 and 5. The 7 poked above must survive
  // in the low nibble.
  ASSERT_EQ(config(6, {0, 1, 0, 1}), 0u);
  EXPECT_EQ(chip::demod::peek(0xF117) & 0xF0, 0xA0);
  EXPECT_EQ(chip::demod::peek(0xF117) & 0x0F, 7) << "bits 0-3 kept";
  ASSERT_EQ(config(16, {1, 0, 1}), 0u);
  EXPECT_EQ(chip::demod::peek(0xF02C), 5);
  ASSERT_EQ(config(17, {0, 1, 1}), 0u);
  EXPECT_EQ(chip::demod::peek(0xF02E), 6);
  // Seventeen words, the full record. Word 8 is 1 and word 0 is 1, so bits 6 and 2 stay off and
  // the byte is 0xA9.
  ASSERT_EQ(config(5, {1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(chip::demod::peek(0xF00E), 0x80 | 2 << 4 | 0x08 | 1) << "w11, w1 alone, w3 is 0, w7 alone";
  EXPECT_EQ(chip::demod::peek(0xF00F) & 0x20, 0x20);
}

TEST_F(DemodItems, ServiceItemsAndTheOptionRecord) {
  // Item 13: word 1 must be 1.
  Words options = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(config(13, options), 3u);
  EXPECT_EQ(state()->options[0], 0u) << "unchanged";
  // Starts with bit 1 on and bit 0 off, the reverse of the result, so that both the clearing and
  // the setting are seen.
  chip::demod::poke(0xF094, 0x02);
  options[1] = 1;
  ASSERT_EQ(config(13, options), 0u);
  EXPECT_EQ(chip::demod::peek(0xF094), 0x01);
  EXPECT_EQ(state()->options[0], 1u);
  options[0] = 2;
  EXPECT_EQ(config(13, options), 3u);

  // Item 9 by mode.
  Words mode = {3, 0x04030201};
  ASSERT_EQ(config(9, mode), 0u);
  mode = {4, 0x0605};
  ASSERT_EQ(config(9, mode), 0u);
  // Mode 2 is refused before a request is sent, so the log compared below holds two entries and
  // not three.
  mode = {2, 0};
  EXPECT_EQ(config(9, mode), 3u);
  EXPECT_EQ(services_of(4), (Strings{"4: 01 03 01 02 03 04 00 00 00", "4: 01 04 05 06 00 00 00 00 00"}));
  clear_logs();
  // Each word gives two byte pairs: 0x1234 is stored as 34 12 00 00, whose low nibbles join to 42
  // and 00. The leading 02 is the command byte.
  ASSERT_EQ(config(8, {0x1234, 0x5678, 0x9ABC, 0xDEF0}), 0u);
  EXPECT_EQ(services(), (Strings{"4: 02 42 00 86 00 CA 00 0E 00"}));
  clear_logs();
  // Shows the byte order: the 16-bit halves are sent high byte first although they lie low byte
  // first in memory.
  ASSERT_EQ(config(2, {0x11, 0x2233, 0x4455}), 0u);
  ASSERT_EQ(config(15, {0xA1B2}), 0u);
  EXPECT_EQ(services(), (Strings{"20: 11 22 33 44 55", "22: A1 B2"}));

  // Item 12 runs service 21 again with its own results.
  clear_logs();
  Words one(1, 7);
  ASSERT_EQ(status(12, &one), 0u);
  // The model answers with zeros, so the second request, built from the first one's result, looks
  // the same as the first.
  EXPECT_EQ(services(), (Strings{"21: 00 00", "21: 00 00"}));
  EXPECT_EQ(one[0], 0u);

  // Item 14 posts service 14 and keeps the mailbox; item 11 polls it once.
  clear_logs();
  ASSERT_EQ(config(14, {0x04030201}), 0u);
  EXPECT_EQ(services(), (Strings{"14: 01 02 03 04"}));
  std::vector<uint8_t> nine(9, 0xEE);
  // Reading the answer succeeds but leaves the mailbox held by service 14, which the next steps
  // depend on.
  ASSERT_EQ(chip_GetStatus(chip(), fat_, 11, nine.data(), 9), 0u);
  EXPECT_EQ(nine, std::vector<uint8_t>(9, 0));
  out_->clear();
  EXPECT_EQ(status(12, &one), 22u) << "the mailbox is still held";
  EXPECT_EQ(services_of(21).size(), 0u) << "the first exchange failed: no second one";
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceSetup: service 14 still in progress\n");
  // Releasing service 14 is left to the caller; after this the same item works again.
  ASSERT_EQ(chip_DoMicroServiceClear(0, chip(), 14), 0u);
  EXPECT_EQ(status(12, &one), 0u);

  // Item 1 zeroes its bytes when service 4 fails.
  std::vector<uint8_t> eight(8, 0xEE);
  // The same write as in the in-band record test makes the exchange fail, so the 0xEE filling must
  // have been replaced by zeros.
  ASSERT_EQ(chip_WriteByte(0, chip(), 0xF02A, 0x40), 0u);
  EXPECT_NE(chip_GetStatus(chip(), fat_, 1, eight.data(), 8), 0u);
  EXPECT_EQ(eight, std::vector<uint8_t>(8, 0));
}

TEST_F(DemodItems, TheOutOfBandRecordAndItsHandle) {
  Words w(19, 0xEEEE);
  w[0] = 1u << 0 | 1u << 1 | 1u << 7 | 1u << 8;
  chip::demod::poke(0xF097, 0x01);
  // 27050 placed high byte first; it is one of the three rates the item recognises and maps to
  // code 1 in word 12.
  chip::demod::poke(0xF60F, 27050 >> 8);
  chip::demod::poke(0xF610, 27050 & 0xFF);
  // Bits 5 and 6 hold 2 here, and 256 << 2 is the 1024 expected in word 11.
  chip::demod::poke(0xF620, 0x40);
  ASSERT_EQ(status(10, &w, &fdc_), 0u);
  EXPECT_EQ(w[2], 1u);
  EXPECT_EQ(w[3], 6u);
  EXPECT_EQ(w[10], 27050u);
  EXPECT_EQ(w[12], 1u);
  EXPECT_EQ(w[11], 1024u);
  EXPECT_EQ(w[4], 1000u);
  EXPECT_EQ(w[1], 0xEEEEu) << "word 1 is the framework's";
  // The last word of the record has no reading behind it, so a 0 here shows that the clearing
  // reaches the end.
  EXPECT_EQ(w[18], 0u);
  EXPECT_EQ(status(10, &w), 3u) << "an in-band handle";
}

}  // namespace
