// The smart-card byte engine against the card model: real ATRs (the list
// of Debian's pcsc-tools), T=0 procedure bytes and T=1 blocks, one
// interrupt per byte.
#include "hwaccess/hkd/smc/smc_isr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/testing/tsp_testing.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/smc_model.h"

namespace {

using tsptest::Sent;

constexpr uint32_t kBuffer = 0x0D000000;  // the interface's buffer in video memory

// The ATRs of the list that name every byte (entries with wildcards left out).
std::vector<std::vector<uint8_t>> listed_atrs() {
  std::ifstream in(VYR_SMARTCARD_LIST);
  const std::regex atr("^3[BF]( [0-9A-F]{2})+\\s*$");
  std::vector<std::vector<uint8_t>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, atr)) continue;
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < line.size(); at += 3) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16)));
    }
    out.push_back(bytes);
  }
  return out;
}

// The length an ATR's own structure gives (ISO/IEC 7816-3): TS, T0, the
// interface bytes its indicators announce, the historical bytes and TCK
// when a protocol other than T=0 is offered; 0 when it cannot be read.
size_t structure_length(const std::vector<uint8_t>& a) {
  if (a.size() < 2) return 0;
  size_t next = 2;
  bool tck = false;
  uint8_t y = a[1] >> 4;
  for (int tds = 0;; ++tds) {
    next += static_cast<size_t>(__builtin_popcount(y & 0x7u));  // TA, TB, TC
    if (!(y & 0x8u)) return next + (a[1] & 0xFu) + (tck ? 1 : 0);
    if (tds == 3 || next >= a.size()) return 0;  // a fourth TD, or TD missing
    const uint8_t td = a[next++];
    if (td & 0xFu) tck = true;
    y = td >> 4;
  }
}

class Smc : public tsptest::Harness {
 protected:
  static uint32_t smc(int i, uint32_t command, uint32_t length = 0) {
    return tsptest::word_of(HKD_COMPONENT_SMC, static_cast<uint32_t>(i + 1) << 14 | command, length);
  }
  uint8_t* buffer() { return const_cast<uint8_t*>(vyr_dev.fb_base) + kBuffer; }
  uint16_t length_word() {
    uint16_t v;
    std::memcpy(&v, buffer(), 2);
    return v;
  }
  // The events the engine sent since the last forget().
  std::vector<uint32_t> events() {
    std::vector<uint32_t> out;
    for (const Sent& m : sent(HKD_COMPONENT_SMC)) out.push_back(tsptest::command_of(m.word) & 0x3FFFu);
    return out;
  }
  // One interrupt of interface 0 for the card's next event: its status
  // (0: nothing was pending).
  uint32_t serve_one(uint32_t extra = 0) {
    const uint32_t status = chip::smc::next(0);
    if (!status) return 0;
    IntsOff off;
    ISR_SMC_0_Handler(info(), chip::smc::base_of(0) + 4, status | extra);
    return status;
  }
  void serve_all() {
    for (int n = 0; n < 5000 && serve_one(); ++n) {
    }
  }
  // A fresh interface with a card: buffer set, interrupts on, active.
  void open_interface() {
    chip::smc::reset_card(0);
    ASSERT_EQ(put(smc(0, SMC_CMD_CLEANUP)), 0);
    ASSERT_EQ(put(smc(0, SMC_CMD_BUFFER, 1), {kBuffer}), 0);
    ASSERT_EQ(put(smc(0, SMC_CMD_ATR_START)), 0);
  }
  // A command of `bytes` in the buffer, the card answering `answer` once it
  // has them all; the exchange starts.
  void exchange(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& answer) {
    const uint16_t n = static_cast<uint16_t>(bytes.size());
    std::memcpy(buffer(), &n, 2);
    std::memcpy(buffer() + 4, bytes.data(), bytes.size());
    chip::smc::add_answer(0, n, answer.data(), static_cast<uint32_t>(answer.size()));
    forget();
    ASSERT_EQ(put(smc(0, SMC_CMD_EXCHANGE)), 0);
  }
};

TEST_F(Smc, EveryListedAtrCompletesAtItsLastByte) {
  const std::vector<std::vector<uint8_t>> atrs = listed_atrs();
  ASSERT_GT(atrs.size(), 3000u);
  g_hkd_device_state.frame[HKD_FW_PRINT_MASK] = 0;  // some 70,000 bytes: no print lines
  size_t whole = 0;
  for (const std::vector<uint8_t>& atr : atrs) {
    open_interface();
    chip::smc::set_atr(0, atr.data(), static_cast<uint32_t>(atr.size()));
    forget();
    ASSERT_EQ(put(smc(0, SMC_CMD_RESET_PULSE)), 0);
    const size_t expected = structure_length(atr);
    size_t at = 0;
    for (size_t k = 1; k <= atr.size(); ++k) {
      ASSERT_TRUE(serve_one());
      if (!events().empty() && at == 0) at = k;
    }
    if (expected == atr.size()) {
      ++whole;
      ASSERT_EQ(at, atr.size()) << "ATR of " << atr.size() << " bytes";
      ASSERT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ATR});
      ASSERT_EQ(length_word(), atr.size());
      ASSERT_EQ(std::memcmp(buffer() + 4, atr.data(), atr.size()), 0);
    } else if (expected != 0 && expected < atr.size()) {
      ASSERT_EQ(at, expected) << "an entry with bytes after its ATR";
    } else {
      ASSERT_EQ(at, 0u) << "an entry cut short";
    }
  }
  EXPECT_GT(whole, atrs.size() * 95 / 100);
}

TEST_F(Smc, TheAtrsTimeStampFollowsItsBytes) {
  open_interface();
  const uint8_t atr[] = {0x3B, 0x00};  // TS, T0 = 0: complete after two bytes
  chip::smc::set_atr(0, atr, 2);
  ASSERT_EQ(put(smc(0, SMC_CMD_RESET_PULSE)), 0);
  forget();
  serve_all();
  EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ATR});
  uint32_t stamp;
  std::memcpy(&stamp, buffer() + 6, 4);
  EXPECT_EQ(stamp, static_cast<uint32_t>(chip::counter_ticks()));
  EXPECT_EQ(length_word(), 2u);
}

TEST_F(Smc, T0HeaderOnlyAnsweredWithWrongLengthEndsWithTheTwoStatusBytes) {
  open_interface();
  exchange({0x00, 0xB0, 0x00, 0x00, 0x00}, {0x6C, 0x10});
  serve_all();
  EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ANSWER});
  EXPECT_EQ(length_word(), 2u);
  EXPECT_EQ(buffer()[4], 0x6C);
  EXPECT_EQ(buffer()[5], 0x10);
  uint8_t got[8];
  ASSERT_EQ(chip::smc::received(0, got, sizeof got), 5u);  // the header only
}

TEST_F(Smc, T0HeaderOnlyWithDataCountsNotTheProcedureByte) {
  open_interface();
  exchange({0x80, 0xCA, 0x9F, 0x7F, 0x04}, {0xCA, 0x11, 0x22, 0x33, 0x44, 0x90, 0x00});
  serve_all();
  EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ANSWER});
  EXPECT_EQ(length_word(), 6u);
  const uint8_t want[] = {0x11, 0x22, 0x33, 0x44, 0x90, 0x00};
  EXPECT_EQ(std::memcmp(buffer() + 4, want, sizeof want), 0);
}

TEST_F(Smc, T0CommandWithDataGoesOutAfterTheInsByte) {
  open_interface();
  const std::vector<uint8_t> command = {0x00, 0xD6, 0x00, 0x00, 0x03, 0xA1, 0xA2, 0xA3};
  const uint8_t ins = 0xD6, sw[] = {0x90, 0x00};
  chip::smc::add_answer(0, 5, &ins, 1);  // INS after the header: all the data
  exchange(command, {sw[0], sw[1]});
  serve_all();
  EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ANSWER});
  uint8_t got[16];
  ASSERT_EQ(chip::smc::received(0, got, sizeof got), command.size());
  EXPECT_EQ(std::memcmp(got, command.data(), command.size()), 0);
  EXPECT_EQ(length_word(), 2u);
  EXPECT_EQ(buffer()[4], 0x90);
  EXPECT_EQ(buffer()[5], 0x00);
}

TEST_F(Smc, T1BlockEndsAfterItsCheckCode) {
  struct Case {
    bool crc;
    size_t answer_bytes;
  };
  for (const Case& k : {Case{false, 9}, Case{true, 10}}) {
    open_interface();
    // T=1 (control bits 6-7), the check code in bit 9.
    const uint32_t control = chip::smc::base_of(0);
    chip::reg_write(control, (chip::reg_read(control) & ~0x2C0u) | 0x40u | (k.crc ? 0x200u : 0u));
    // NAD, PCB, LEN 5, the information field, then LRC or CRC.
    std::vector<uint8_t> answer = {0x00, 0x00, 0x05, 0x01, 0x02, 0x03, 0x90, 0x00, 0xE5};
    if (k.crc) answer.push_back(0x5A);
    exchange({0x00, 0x00, 0x01, 0xC0, 0xC1}, answer);
    size_t received = 0, at = 0;
    for (int n = 0; n < 64; ++n) {
      const uint32_t status = serve_one();
      if (!status) break;
      if (status & chip::smc::kStatusByteReceived) ++received;
      if (at == 0 && !events().empty()) at = received;
    }
    EXPECT_EQ(at, k.answer_bytes) << k.crc;
    EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_ANSWER}) << k.crc;
    EXPECT_EQ(length_word(), k.answer_bytes) << k.crc;
    EXPECT_EQ(std::memcmp(buffer() + 4, answer.data(), k.answer_bytes), 0);
  }
}

// A PPS request without optional bytes (PPS0 = 0): one byte out, and the
// first byte of the answer completes it; the engine stores none of it.
TEST_F(Smc, APpsWithoutOptionalBytesCompletesAtTheFirstAnswerByte) {
  open_interface();
  const uint8_t request[] = {0xFF, 0x00, 0xFF};
  std::memcpy(buffer() + 4, request, sizeof request);
  const uint8_t answer[] = {0xFF, 0x00, 0xFF};
  chip::smc::add_answer(0, 1, answer, sizeof answer);
  forget();
  ASSERT_EQ(put(smc(0, SMC_CMD_PPS)), 0);
  ASSERT_TRUE(serve_one());  // the byte went out
  ASSERT_TRUE(serve_one());  // the first byte of the answer
  EXPECT_EQ(events(), std::vector<uint32_t>{SMC_EVENT_PPS});
  EXPECT_EQ(g_smc[0].ppsMode, 0u);
  uint8_t got[4];
  EXPECT_EQ(chip::smc::received(0, got, sizeof got), 1u);
  EXPECT_EQ(std::memcmp(buffer() + 4, request, sizeof request), 0);
}

TEST_F(Smc, OverrunAndAByteTogetherServeTheOverrunFirst) {
  open_interface();
  const uint8_t atr[] = {0x3B, 0x00};
  chip::smc::set_atr(0, atr, 2);
  ASSERT_EQ(put(smc(0, SMC_CMD_RESET_PULSE)), 0);
  forget();
  ASSERT_TRUE(serve_one());
  ASSERT_TRUE(serve_one(1u << 2));  // the last byte and the waiting-time overrun at once
  EXPECT_EQ(events(), (std::vector<uint32_t>{SMC_EVENT_WT_OVERRUN, SMC_EVENT_ATR}));
}

// An interface event right after the buffer command (which carried a
// payload) reaches user space: the event word carries none.
TEST_F(Smc, AnEventAfterTheBufferCommandIsDelivered) {
  ASSERT_EQ(put(smc(0, SMC_CMD_BUFFER, 1), {kBuffer}), 0);
  forget();
  {
    IntsOff off;
    ISR_SMC_0_Handler(info(), chip::smc::base_of(0) + 4, 1u << 0);
  }
  ASSERT_EQ(sent(HKD_COMPONENT_SMC).size(), 1u);
  EXPECT_EQ(sent(HKD_COMPONENT_SMC)[0].word, smc(0, SMC_EVENT_STATUS0));
  EXPECT_EQ(hkdtest::tap_count("smc error"), 0u);
}

TEST_F(Smc, ABufferOutsideVideoMemoryIsRefused) {
  const uint32_t end = vyr_dev.fb_length;
  ASSERT_EQ(put(smc(1, SMC_CMD_BUFFER, 1), {end - SMC_BUFFER_BYTES + 1}), 0);
  EXPECT_EQ(g_smc[1].bufferOffset, 0u);
  EXPECT_EQ(g_smc[1].enableCopy, 0u);  // nor were its interrupts enabled
  EXPECT_EQ(hkdtest::tap_count("SMC buffer offset"), 1u);
  ASSERT_EQ(put(smc(1, SMC_CMD_BUFFER, 1), {0xFFFFFFF0u}), 0);
  EXPECT_EQ(g_smc[1].bufferOffset, 0u);
  ASSERT_EQ(put(smc(1, SMC_CMD_BUFFER, 1), {end - SMC_BUFFER_BYTES}), 0);
  EXPECT_EQ(g_smc[1].bufferOffset, end - SMC_BUFFER_BYTES);
  EXPECT_EQ(g_smc[1].enableCopy, 0x7FFu);
  // Interface number 0 in the word is no interface.
  EXPECT_EQ(put(tsptest::word_of(HKD_COMPONENT_SMC, SMC_CMD_ATR_START)), 0);
  EXPECT_EQ(hkdtest::tap_count("Instance number is NOT valid."), 1u);
}

}  // namespace
