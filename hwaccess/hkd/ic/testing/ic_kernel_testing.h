// The image-correction services' tests' fixture: the kernel board with the
// image-correction units started afresh, the messages the firmware sends
// recorded on their way (a stand-in, ic_kernel_testing.cpp), and helpers
// that build the component's message words and blocks in video memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace ictest {

struct Sent {
  uint32_t word;
  std::vector<uint32_t> payload;
};
std::vector<Sent>& sent();

// The component's word: opcode, overlay, IC number, the length field, and
// reply slot 1 unless `slot` says otherwise.
constexpr uint32_t ic_word(uint32_t op, uint32_t ovl, uint32_t ic, uint32_t len = 0, bool payload = false,
                           uint32_t slot = 1) {
  return (payload ? 0x80000000u : 0u) | (slot & 0xFu) << 27 | 10u << 21 | (ic & 0xFu) << 17 | (ovl & 0xFu) << 13 |
         (op & 0xFFu) << 5 | (len & 0x1Fu);
}

class IcKernel : public hkdtest::KernelBoard {
 protected:
  static constexpr uint32_t kBlock = 0x0C000000;  // a scratch block of video memory

  void SetUp() override {
    KernelBoard::SetUp();
    HkiIc_Init(info());
    sent().clear();
  }
  // Sends a message with its payload words (the length field is their count
  // when there are any).
  uint32_t send(uint32_t op, uint32_t ovl, uint32_t ic, std::vector<uint32_t> words = {}, uint32_t len = 0) {
    std::vector<uint32_t> p = words;
    p.resize(31);
    const uint32_t w = words.empty() ? ic_word(op, ovl, ic, len) : ic_word(op, ovl, ic, words.size(), true);
    return HkiIcParseMsg(info(), w, p.data());
  }
  // The payload of the last reply, or none.
  std::vector<uint32_t> last_reply() const { return sent().empty() ? std::vector<uint32_t>{} : sent().back().payload; }
  uint32_t* block(uint32_t at = 0) {
    return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(info()->fb_base) + kBlock + at);
  }
};

}  // namespace ictest
