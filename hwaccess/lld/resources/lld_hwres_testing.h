// Helpers of the resource-registry and clean-up tests: the component
// messages the kernel posted (hkd_put_message is wrapped at link time and
// still delivers), the kernel log as text, and word access to a frame block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/lld/resources/lld_hwres.h"
#include "hwaccess/uapi/hwl_framex.h"
#include "platform/kernel/hostkernel.h"

namespace hwrestest {

// Words posted to the firmware dispatcher since the last clear, in order
// (those of this process: the releases of ended processes run here).
std::vector<uint32_t> posted();
void clear_posted();

inline std::string kernel_log() {
  static char buf[256 * 1024];
  hk_log_read(buf, sizeof buf);
  return buf;
}

// Position of `text` in the log, or npos.
inline size_t log_at(const std::string& log, const std::string& text) { return log.find(text); }

// A frame block's words by byte offset and word index.
class Frame {
 public:
  explicit Frame(void* block) : b_(static_cast<uint8_t*>(block)) {}
  uint32_t& at(uint32_t offset, uint32_t word = 0) const {
    return *reinterpret_cast<uint32_t*>(b_ + offset + 4 * word);
  }
  int32_t& sat(uint32_t offset, uint32_t word = 0) const { return reinterpret_cast<int32_t&>(at(offset, word)); }
  void* block() const { return b_; }

 private:
  uint8_t* b_;
};

// A frame block of the kernel's own, for direct calls of the clean-ups.
class HeapFrame {
 public:
  HeapFrame() : words_(sizeof(HWLFramex) / 4, 0) {}
  Frame frame() { return Frame(words_.data()); }
  void* block() { return words_.data(); }
  void clear() { std::fill(words_.begin(), words_.end(), 0u); }

 private:
  std::vector<uint32_t> words_;
};

}  // namespace hwrestest
